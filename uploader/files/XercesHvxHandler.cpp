#include "files/XercesHvxHandler.h"

#include "files/MeasurementLimits.h"
#include "files/NumberReading.h"
#include "files/SeriesRoom.h"
#include "shell/common/TCommon.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace hvxxml {

enum class ElementName : std::uint8_t {
    None,
    Other,
    Person,
    PersonBackgroundInfo,
    Measurement,
    MeasurementInfo,
    StartDate,
    StartTime,
    RR,
    Speed,
    Altitude,
    Cadence,
    DataSampleRate,
    AccelerationData,
    SampleRate,
    ValueRangeBits,
    Gscale,
    Acceleration,
    Marker,
    MarkerName,
    Position,
    EndPosition,
    JournalNote,
    Date,
    Text,
    Alcohol,
    Period,
    Start,
    End,
    PeriodType,
    SleepQuality,
    // The person fields, together from Firstname to Email.
    Firstname,
    Lastname,
    Gender,
    DateOfBirth,
    Alias,
    Height,
    Weight,
    ActivityClass,
    MaxHR,
    MinHR,
    METmax,
    VitalCapacity,
    PersonalIdentifier,
    Notes,
    Email,
};

// Decided when the element starts.
enum class TextRoute : std::uint8_t {
    None,
    PersonField,
    MeasurementPersonField,
    MeasurementInfo,
    MarkerField,
    PeriodField,
    NoteField,
    Rr,
    Speed,
    Altitude,
    Cadence,
    DataSampleRate,
    AccelerationField,
};

} // namespace hvxxml

namespace {

using Name = hvxxml::ElementName;

struct KnownName {
    std::u16string_view text;
    Name name;
};

constexpr KnownName knownNames[] = {
    {u"Person", Name::Person},
    {u"PersonBackgroundInfo", Name::PersonBackgroundInfo},
    {u"Measurement", Name::Measurement},
    {u"MeasurementInfo", Name::MeasurementInfo},
    {u"StartDate", Name::StartDate},
    {u"StartTime", Name::StartTime},
    {u"RR", Name::RR},
    {u"Speed", Name::Speed},
    {u"Altitude", Name::Altitude},
    {u"Cadence", Name::Cadence},
    {u"DataSampleRate", Name::DataSampleRate},
    {u"AccelerationData", Name::AccelerationData},
    {u"SampleRate", Name::SampleRate},
    {u"ValueRangeBits", Name::ValueRangeBits},
    {u"Gscale", Name::Gscale},
    {u"Acceleration", Name::Acceleration},
    {u"Marker", Name::Marker},
    {u"Name", Name::MarkerName},
    {u"Position", Name::Position},
    {u"EndPosition", Name::EndPosition},
    {u"JournalNote", Name::JournalNote},
    {u"Date", Name::Date},
    {u"Text", Name::Text},
    {u"Alcohol", Name::Alcohol},
    {u"Period", Name::Period},
    {u"Start", Name::Start},
    {u"End", Name::End},
    {u"PeriodType", Name::PeriodType},
    {u"SleepQuality", Name::SleepQuality},
    {u"Firstname", Name::Firstname},
    {u"Lastname", Name::Lastname},
    {u"Gender", Name::Gender},
    {u"DateOfBirth", Name::DateOfBirth},
    {u"Alias", Name::Alias},
    {u"Height", Name::Height},
    {u"Weight", Name::Weight},
    {u"ActivityClass", Name::ActivityClass},
    {u"MaxHR", Name::MaxHR},
    {u"MinHR", Name::MinHR},
    {u"METmax", Name::METmax},
    {u"VitalCapacity", Name::VitalCapacity},
    {u"PersonalIdentifier", Name::PersonalIdentifier},
    {u"Notes", Name::Notes},
    {u"Email", Name::Email},
};

constexpr std::size_t longestKnownName = 20;
static_assert(std::ranges::all_of(knownNames, [](const KnownName& known) {
    return known.text.size() <= longestKnownName;
}));

// The known names grouped by length, so that an element's name is compared with the few of its
// length only: the lookup runs for every element of the file.
class NamesByLength {
public:
    NamesByLength() {
        for (const KnownName& known : knownNames)
            ++firstOfLength_[known.text.size() + 1];
        for (std::size_t length = 1; length < firstOfLength_.size(); ++length)
            firstOfLength_[length] += firstOfLength_[length - 1];
        std::array<std::size_t, maxLength + 2> next = firstOfLength_;
        for (const KnownName& known : knownNames)
            sorted_[next[known.text.size()]++] = known;
    }

    Name find(std::u16string_view name) const {
        if (name.size() > maxLength)
            return Name::Other;
        for (std::size_t i = firstOfLength_[name.size()]; i < firstOfLength_[name.size() + 1]; ++i)
            if (sorted_[i].text == name)
                return sorted_[i].name;
        return Name::Other;
    }

private:
    static constexpr std::size_t maxLength = longestKnownName;
    std::array<std::size_t, maxLength + 2> firstOfLength_{};
    std::array<KnownName, std::size(knownNames)> sorted_{};
};

// A name is read only as far as the longest known one and a character more.
Name lookUp(const XMLCh* localName) {
    static const NamesByLength names;
    std::size_t length = 0;
    while (length <= longestKnownName && localName[length] != 0)
        ++length;
    return names.find(std::u16string_view(localName, length));
}

std::string nameText(Name name) {
    for (const KnownName& known : knownNames)
        if (known.name == name)
            return QString::fromUtf16(known.text.data(), qsizetype(known.text.size())).toStdString();
    return "?";
}

using Route = hvxxml::TextRoute;

bool isPersonField(Name name) {
    return name >= Name::Firstname && name <= Name::Email;
}

// Whether the element's text is used where the route leads; the text of any other element is
// never gathered.
bool usesText(Route route, Name name) {
    switch (route) {
    case Route::PersonField:
    case Route::MeasurementPersonField:
        return isPersonField(name);
    case Route::MeasurementInfo:
        return name == Name::StartDate || name == Name::StartTime;
    case Route::MarkerField:
        return name == Name::MarkerName || name == Name::Position || name == Name::EndPosition;
    case Route::PeriodField:
        return name == Name::Start || name == Name::End || name == Name::PeriodType ||
               name == Name::SleepQuality;
    case Route::NoteField:
        return name == Name::Date || name == Name::Text || name == Name::Alcohol;
    case Route::AccelerationField:
        return name == Name::SampleRate || name == Name::ValueRangeBits || name == Name::Gscale ||
               name == Name::Acceleration;
    case Route::None:
        return false;
    default:
        return true;
    }
}

bool isSeriesValue(Route route) {
    return route == Route::Rr || route == Route::Speed || route == Route::Altitude || route == Route::Cadence;
}

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::optional<std::int32_t> readInt(std::u16string_view text) {
    return numberreading::readInt32(text);
}

std::optional<std::int32_t> fieldAt(std::u16string_view text, std::size_t position, std::size_t length) {
    return readInt(text.substr(position - 1, length));
}

constexpr std::size_t dateLength = 10;
constexpr std::size_t timeLength = 8;
constexpr std::int32_t eightBitRange = 8;
constexpr std::int32_t sixteenBitRange = 16;
// The shortest text of one sample: "0,0,0;".
constexpr std::uint64_t shortestSampleText = 6;
// The shortest element of one RR interval without a gap: "<RR>1</RR>".
constexpr std::uint64_t shortestRrText = 10;
// Work between two questions whether to stop, in elements or blocks of text characters: often
// enough to stop within microseconds, rarely enough to cost nothing beside the parse.
constexpr unsigned workPerStopCheck = 256;
constexpr XMLSize_t charactersPerWork = 64;
// Characters of a refused value shown in the message.
constexpr std::size_t shownCharacters = 20;

} // namespace

XercesHvxHandler::XercesHvxHandler()
    : accelerationParser_([this](const AccelerationTextParser::Sample* samples, std::size_t count) {
          addSamples(samples, count);
      }) {}

XercesHvxHandler::~XercesHvxHandler() = default;

void XercesHvxHandler::setDocumentLocator(const xercesc::Locator* locator) {
    locator_ = locator;
}

void XercesHvxHandler::startDocument() {
    nameBounds_.reset();
    elementStack_.clear();
    text_.clear();
    textTooLong_ = false;
    measurementDepth_ = 0;
    accelerationOpen_ = false;
    rrEntriesInFile_ = 0;
    workSinceStopCheck_ = 0;
}

void XercesHvxHandler::stopIfRequested() {
    workSinceStopCheck_ = 0;
    if (stopRequested && stopRequested())
        throw HvxParseStopped();
}

void XercesHvxHandler::countWork(std::size_t work) {
    workSinceStopCheck_ += work;
    if (workSinceStopCheck_ >= workPerStopCheck)
        stopIfRequested();
}

XercesHvxHandler::Name XercesHvxHandler::nameAt(std::size_t fromTop) const {
    return fromTop < elementStack_.size() ? elementStack_[elementStack_.size() - 1 - fromTop].name
                                          : Name::None;
}

// The first rule that matches decides. Series and the records of a measurement are taken only
// inside a Measurement.
XercesHvxHandler::Route XercesHvxHandler::routeOf(Name name, Name parent, Name grandparent) const {
    if (parent == Name::PersonBackgroundInfo && grandparent == Name::Person)
        return Route::PersonField;
    if (parent == Name::PersonBackgroundInfo && grandparent == Name::Measurement)
        return Route::MeasurementPersonField;
    if (measurementDepth_ == 0)
        return Route::None;
    switch (parent) {
    case Name::MeasurementInfo:
        return Route::MeasurementInfo;
    case Name::Marker:
        return Route::MarkerField;
    case Name::Period:
        return Route::PeriodField;
    case Name::JournalNote:
        return Route::NoteField;
    default:
        break;
    }
    switch (name) {
    case Name::RR:
        return Route::Rr;
    case Name::Speed:
        return Route::Speed;
    case Name::Altitude:
        return Route::Altitude;
    case Name::Cadence:
        return Route::Cadence;
    case Name::DataSampleRate:
        return Route::DataSampleRate;
    default:
        break;
    }
    return parent == Name::AccelerationData ? Route::AccelerationField : Route::None;
}

void XercesHvxHandler::startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) {
    nameBounds_.startPrefixMapping(prefix ? prefix : u"", uri ? uri : u"");
}

// The functions every element of a document passes through are marked hot, here, in the bounded
// stream and in the name bounds: the compiler keeps them together, so that an element-dense
// document (a day of RR is a hundred thousand elements) runs through a few pages of code.
[[gnu::hot]] void XercesHvxHandler::startElement(const XMLCh*, const XMLCh* localName, const XMLCh* qName,
                                                 const xercesc::Attributes& attributes) {
    nameBounds_.startElement(qName, attributes);
    countWork(1);
    routeText();
    const Name name = lookUp(localName);
    switch (name) {
    case Name::Person:
        resetPerson();
        person_.emplace();
        personAccepted_ = true;
        personInfoAnswered_ = false;
        break;
    case Name::Measurement:
        resetMeasurement();
        measurementPerson_.emplace();
        rr_ = std::make_shared<std::vector<std::uint16_t>>();
        speed_ = std::make_shared<std::vector<double>>();
        altitude_ = std::make_shared<std::vector<double>>();
        cadence_ = std::make_shared<std::vector<double>>();
        acc8_ = std::make_shared<std::vector<AccData8bit>>();
        acc16_ = std::make_shared<std::vector<AccData16bit>>();
        ++measurementDepth_;
        break;
    case Name::JournalNote:
        currentNote_ = HvxNote();
        break;
    case Name::Marker:
        currentMarker_ = HvxMarker();
        break;
    case Name::Period:
        currentPeriod_ = HvxPeriod();
        break;
    default:
        break;
    }
    Route route = routeOf(name, nameAt(0), nameAt(1));
    if (!usesText(route, name))
        route = Route::None;
    elementStack_.push_back({name, route});
    if (route == Route::AccelerationField && name == Name::Acceleration)
        beginAcceleration();
}

[[gnu::hot]] void XercesHvxHandler::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
    nameBounds_.endElement();
    if (elementStack_.empty())
        return;
    const OpenElement ended = elementStack_.back();
    if (ended.route == Route::AccelerationField && ended.name == Name::Acceleration) {
        endAcceleration();
    } else {
        routeText();
    }
    elementStack_.pop_back();
    switch (ended.name) {
    case Name::PersonBackgroundInfo:
        if (nameAt(0) == Name::Person) {
            bool accept = true;
            if (onPersonInfoRead)
                onPersonInfoRead(accept);
            personAccepted_ = accept;
            personInfoAnswered_ = true;
            stopIfRequested();
        }
        break;
    case Name::Person:
        if (onPersonRead)
            onPersonRead();
        stopIfRequested();
        break;
    case Name::Measurement:
        checkAccelerationSettings();
        if (measurementDepth_ > 0)
            --measurementDepth_;
        giveBackSeriesRoom();
        if (onMeasurementRead)
            onMeasurementRead();
        stopIfRequested();
        break;
    case Name::JournalNote:
        pushNote();
        break;
    case Name::Marker:
        pushMarker();
        break;
    case Name::Period:
        pushPeriod();
        break;
    default:
        break;
    }
}

[[gnu::hot]] void XercesHvxHandler::characters(const XMLCh* chars, XMLSize_t length) {
    countWork(1 + length / charactersPerWork);
    if (!personAccepted_ || elementStack_.empty())
        return;
    const OpenElement& current = elementStack_.back();
    if (accelerationOpen_ && current.name == Name::Acceleration && current.route == Route::AccelerationField)
        accelerationParser_.feed(chars, length);
    else if (current.route != Route::None)
        gatherText(chars, length, current);
}

[[gnu::hot]] void XercesHvxHandler::gatherText(const XMLCh* chars, XMLSize_t length,
                                               const OpenElement& element) {
    if (isSeriesValue(element.route)) {
        textTooLong_ = textTooLong_ || text_.size() + length > measurementlimits::maxSeriesValueLength;
        if (!textTooLong_)
            text_.append(chars, length);
        return;
    }
    if (text_.size() + length > measurementlimits::maxElementTextLength)
        throw HvxContentError("The text of the element " + nameText(element.name) + " is longer than " +
                              std::to_string(measurementlimits::maxElementTextLength) + " characters");
    text_.append(chars, length);
}

void XercesHvxHandler::fatalError(const xercesc::SAXParseException& exception) {
    throw exception;
}

void XercesHvxHandler::error(const xercesc::SAXParseException&) {}

void XercesHvxHandler::warning(const xercesc::SAXParseException&) {}

[[gnu::hot]] void XercesHvxHandler::routeText() {
    // Only series values are let grow past their bound; none of them is a number.
    if (textTooLong_)
        refuseSeriesValue(text_);
    if (text_.empty() || elementStack_.empty())
        return;
    const std::u16string_view text = text_;
    const OpenElement& current = elementStack_.back();
    switch (current.route) {
    case Route::PersonField:
        if (person_)
            setPersonField(*person_, current.name, text);
        break;
    case Route::MeasurementPersonField:
        if (measurementPerson_)
            setPersonField(*measurementPerson_, current.name, text);
        break;
    case Route::MeasurementInfo:
        setMeasurementInfo(current.name, text);
        break;
    case Route::MarkerField:
        setMarkerField(current.name, text);
        break;
    case Route::PeriodField:
        setPeriodField(current.name, text);
        break;
    case Route::NoteField:
        setNoteField(current.name, text);
        break;
    case Route::Rr:
        addRr(text);
        break;
    case Route::Speed:
    case Route::Altitude:
    case Route::Cadence:
        if (const auto value = parseFloat(text)) {
            const MISC_VECTOR& series = current.route == Route::Speed      ? speed_
                                        : current.route == Route::Altitude ? altitude_
                                                                           : cadence_;
            series->push_back(*value);
        } else {
            refuseSeriesValue(text);
        }
        break;
    case Route::DataSampleRate:
        if (const auto value = readInt(text))
            dataSampleRate_ = *value;
        break;
    case Route::AccelerationField:
        addAcceleration(current.name, text);
        break;
    case Route::None:
        break;
    }
    text_.clear();
}

void XercesHvxHandler::resetPerson() {
    person_.reset();
}

// A receiver may keep the series; the room past their values is given back once the measurement
// ends, not after each Acceleration text, which would split the large page being written.
void XercesHvxHandler::giveBackSeriesRoom() {
    if (rr_)
        seriesroom::releaseUnwritten(*rr_);
    if (acc8_)
        seriesroom::releaseUnwritten(*acc8_);
    if (acc16_)
        seriesroom::releaseUnwritten(*acc16_);
}

void XercesHvxHandler::resetMeasurement() {
    measurementStart_ = TDateTime();
    rrSum_ = 0;
    dataSampleRate_ = 0;
    valueRangeBits_ = -1;
    heldWide_ = false;
    gScale_ = -1;
    sampleRate_ = -1.0;
    currentMarker_ = HvxMarker();
    currentNote_ = HvxNote();
    currentPeriod_ = HvxPeriod();
    // Also for a measurement that never ended.
    giveBackSeriesRoom();
    rr_.reset();
    speed_.reset();
    altitude_.reset();
    cadence_.reset();
    acc8_.reset();
    acc16_.reset();
    measurementPerson_.reset();
    markers_.clear();
    notes_.clear();
    periods_.clear();
    accelerationParser_.begin();
}

void XercesHvxHandler::setPersonField(HvxPerson& target, Name field, std::u16string_view text) {
    switch (field) {
    case Name::Firstname:
        target.setFirstName(toQString(text));
        break;
    case Name::Lastname:
        target.setLastName(toQString(text));
        break;
    case Name::Alias:
        target.setAlias(toQString(text));
        break;
    case Name::PersonalIdentifier:
        target.setPersonalIdentifier(toQString(text));
        break;
    case Name::Notes:
        target.setNotes(toQString(text));
        break;
    case Name::Email:
        target.setEmail(toQString(text));
        break;
    case Name::Gender:
        target.setIsMale(text == u"male");
        break;
    case Name::DateOfBirth:
        if (const auto date = parseDate(text))
            target.setBirthDate(*date);
        break;
    case Name::Height:
    case Name::Weight:
    case Name::MaxHR:
    case Name::MinHR:
        if (const auto value = readInt(text)) {
            if (field == Name::Height)
                target.setHeight(*value);
            else if (field == Name::Weight)
                target.setWeight(*value);
            else if (field == Name::MaxHR)
                target.setMaxHr(*value);
            else
                target.setMinHr(*value);
        }
        break;
    case Name::ActivityClass:
    case Name::METmax:
    case Name::VitalCapacity:
        if (const auto value = parseFloat(text)) {
            if (field == Name::ActivityClass)
                target.setActivityClass(*value);
            else if (field == Name::METmax)
                target.setMetMax(*value);
            else
                target.setVitalCapacity(*value);
        }
        break;
    default:
        break;
    }
}

void XercesHvxHandler::setMeasurementInfo(Name field, std::u16string_view text) {
    std::optional<TDateTime> part;
    if (field == Name::StartDate)
        part = parseDate(text);
    else if (field == Name::StartTime)
        part = parseTime(text);
    if (part)
        measurementStart_ =
            TDateTime::fromMilliseconds(measurementStart_.toMilliseconds() + part->toMilliseconds());
}

void XercesHvxHandler::setMarkerField(Name field, std::u16string_view text) {
    if (field == Name::MarkerName) {
        currentMarker_.name = toQString(text);
    } else if (field == Name::Position || field == Name::EndPosition) {
        if (const auto value = readInt(text))
            (field == Name::Position ? currentMarker_.position : currentMarker_.endPosition) = *value;
    }
}

void XercesHvxHandler::setPeriodField(Name field, std::u16string_view text) {
    if (field == Name::SleepQuality) {
        currentPeriod_.sleepQuality = toQString(text);
        return;
    }
    std::int32_t* target = field == Name::Start        ? &currentPeriod_.start
                           : field == Name::End        ? &currentPeriod_.end
                           : field == Name::PeriodType ? &currentPeriod_.periodType
                                                       : nullptr;
    if (!target)
        return;
    if (const auto value = readInt(text))
        *target = *value;
}

void XercesHvxHandler::setNoteField(Name field, std::u16string_view text) {
    if (field == Name::Date) {
        if (const auto date = parseDate(text))
            currentNote_.date = *date;
    } else if (field == Name::Text) {
        currentNote_.text = toQString(text);
    } else if (field == Name::Alcohol) {
        if (const auto value = readInt(text))
            currentNote_.alcohol = *value;
    }
}

// The RR series gets room for as many intervals as the document can hold at its first value, so
// that it is never copied while it grows; a gap of many entries may still outgrow it.
[[gnu::hot]] void XercesHvxHandler::addRr(std::u16string_view text) {
    const auto value = readInt(text);
    if (!value)
        refuseSeriesValue(text);
    if (rr_->capacity() == 0 && documentBytes_ > 0)
        seriesroom::reserve(*rr_,
                            std::size_t(std::min<std::uint64_t>(documentBytes_ / shortestRrText,
                                                                measurementlimits::maxRrEntriesPerFile)),
                            seriesroom::Pages::Small);
    if (*value > 0 && *value < 65535 && rrEntriesInFile_ < measurementlimits::maxRrEntriesPerFile) {
        // An ordinary beat, the common case by far.
        rr_->push_back(std::uint16_t(*value));
        ++rrEntriesInFile_;
        rrSum_ += *value;
        return;
    }
    // A stray minus would take the interval out of the series and from the duration.
    if (*value < 0)
        refuseSeriesValue(text, "form_hvx_reader_text33", "is a negative RR interval");
    if (*value > measurementlimits::maxRrGapMs)
        throw HvxContentError("An RR interval of " + std::to_string(*value) +
                              " ms is longer than any recorder records (at most " +
                              std::to_string(measurementlimits::maxRrGapMs) + " ms)");
    const std::size_t before = rr_->size();
    const std::size_t entries =
        *value <= 0 ? 0 : std::size_t(*value) / 65535 + (std::size_t(*value) % 65535 != 0 ? 1 : 0);
    if (rrEntriesInFile_ + entries > measurementlimits::maxRrEntriesPerFile)
        throw HvxContentError("The file holds more than " +
                              std::to_string(measurementlimits::maxRrEntriesPerFile) +
                              " RR intervals, gap fillers included");
    TCommon::appendRrGap(*value, *rr_);
    rrEntriesInFile_ += rr_->size() - before;
    rrSum_ += *value;
}

// A setting may be given before or after the samples, and given again with its value; one that
// changes once samples were read would start a second series, which the record cannot hold. A value
// that does not read or cannot be used (a range other than 8 or 16 bits, a rate not above 0, a
// scale that is negative or not a whole number) ends the reading at its line.
void XercesHvxHandler::addAcceleration(Name field, std::u16string_view text) {
    const bool samplesRead = !acc8_->empty() || !acc16_->empty();
    const std::uint64_t line = locator_ ? locator_->getLineNumber() : 0;
    auto settle = [&](auto& setting, auto value, auto unset) {
        if (samplesRead && setting != unset && setting != value)
            throw HvxContentError("Line " + std::to_string(line) + ": the " + nameText(field) +
                                      " of the measurement's acceleration changes after its samples",
                                  "form_hvx_reader_text30", line);
        setting = value;
    };
    auto refuse = [&] {
        throw HvxContentError("Line " + std::to_string(line) + ": the " + nameText(field) + " \"" +
                                  toQString(text.substr(0, shownCharacters)).toStdString() +
                                  "\" of the measurement's acceleration cannot be used",
                              "form_hvx_reader_text31", line);
    };
    if (field == Name::SampleRate) {
        // The time between two samples: 0 would place every sample at the start.
        const auto value = parseFloat(text);
        if (!value || *value <= 0)
            refuse();
        settle(sampleRate_, *value, -1.0);
    } else if (field == Name::ValueRangeBits) {
        const auto value = readInt(text);
        if (!value || (*value != eightBitRange && *value != sixteenBitRange))
            refuse();
        settle(valueRangeBits_, *value, -1);
        if (*value == eightBitRange)
            narrowHeldSamples();
        else
            widenHeldSamples();
    } else if (field == Name::Gscale) {
        // A scale of 2.5 g read as 2 would change every sample's value in g.
        const auto value = numberreading::readWholeNumber(text);
        if (!value || *value < 0)
            refuse();
        settle(gScale_, *value, -1);
    }
}

bool XercesHvxHandler::storesEightBits() const {
    return valueRangeBits_ == eightBitRange || (valueRangeBits_ == -1 && !heldWide_);
}

// Room for every sample the document can hold, and at least for those stored, in the series the
// samples go to.
template <typename Series> void XercesHvxHandler::reserveSampleRoom(Series& series) const {
    if (!personAccepted_ || documentBytes_ == 0)
        return;
    seriesroom::reserve(series, std::max(series.size(), std::size_t(documentBytes_ / shortestSampleText)),
                        seriesroom::Pages::Large);
}

// The samples held with 8-bit axes before their range, all of whose values fit 8 bits, are the same
// values with 16-bit axes; while a text is being read, its room moves along with them.
void XercesHvxHandler::widenHeldSamples() {
    if (acc8_->empty() && !accelerationOpen_)
        return;
    reserveSampleRoom(*acc16_);
    seriesroom::moveConverted(*acc8_, *acc16_, [](const AccData8bit& s) {
        return AccData16bit{s.x, s.y, s.z};
    });
}

// Samples held with 16-bit axes keep the low 8 bits of the values read.
void XercesHvxHandler::narrowHeldSamples() {
    if (acc16_->empty())
        return;
    reserveSampleRoom(*acc8_);
    seriesroom::moveConverted(*acc16_, *acc8_, [](const AccData16bit& s) {
        return AccData8bit{std::int8_t(s.x), std::int8_t(s.y), std::int8_t(s.z)};
    });
}

// Samples need all three settings, given before or after them; the measurement's end is the last
// place they can come.
void XercesHvxHandler::checkAccelerationSettings() const {
    if (acc8_->empty() && acc16_->empty())
        return;
    std::string missing;
    for (const auto& [unset, name] :
         {std::pair{valueRangeBits_ == -1, Name::ValueRangeBits},
          std::pair{sampleRate_ == -1.0, Name::SampleRate}, std::pair{gScale_ == -1, Name::Gscale}})
        if (unset)
            missing += (missing.empty() ? "" : ", ") + nameText(name);
    if (missing.empty())
        return;
    const std::uint64_t line = locator_ ? locator_->getLineNumber() : 0;
    throw HvxContentError("Line " + std::to_string(line) +
                              ": the measurement's acceleration samples have no " + missing,
                          "form_hvx_reader_text32", line);
}

void XercesHvxHandler::refuseSeriesValue(std::u16string_view text, const char* textId,
                                         const char* why) const {
    const std::uint64_t line = locator_ ? locator_->getLineNumber() : 0;
    const std::string name = elementStack_.empty() ? std::string() : nameText(elementStack_.back().name);
    throw HvxContentError("Line " + std::to_string(line) + ": the " + name + " value \"" +
                              toQString(text.substr(0, shownCharacters)).toStdString() + "\" " + why,
                          textId, line);
}

// The series gets room for every sample the document can hold, whatever the measurement's length
// says, so that it is never copied while the text streams in; only what is written is backed by
// memory, and the pages past the samples are given back when the next measurement starts.
void XercesHvxHandler::beginAcceleration() {
    accelerationOpen_ = true;
    accelerationParser_.begin();
    if (storesEightBits()) {
        samplesBeforeText_ = acc8_->size();
        reserveSampleRoom(*acc8_);
    } else {
        samplesBeforeText_ = acc16_->size();
        reserveSampleRoom(*acc16_);
    }
}

// Samples after the text's last ";" or line feed do not count.
void XercesHvxHandler::endAcceleration() {
    const std::size_t notCounted = accelerationParser_.finish();
    accelerationOpen_ = false;
    auto takeBack = [&](auto& samples) {
        samples.resize(std::max(samplesBeforeText_, samples.size() - std::min(notCounted, samples.size())));
    };
    if (storesEightBits())
        takeBack(*acc8_);
    else
        takeBack(*acc16_);
}

// Each axis keeps the low 8 or 16 bits of its value. Before the range is known the samples are
// held with 8-bit axes while every value fits them, so that an 8-bit series costs no more whichever
// comes first, and with 16-bit axes from the first value that does not. Each sample goes straight
// into the series, which is reserved ahead: a copy through a buffer of its own cost more than the
// appends.
void XercesHvxHandler::addSamples(const AccelerationTextParser::Sample* samples, std::size_t count) {
    // Xerces may hand over a long text at once; its samples come out here in batches.
    countWork(workPerStopCheck);
    auto append = [](auto& series, const AccelerationTextParser::Sample* from, std::size_t added,
                     auto convert) {
        const std::size_t stored = series.size();
        series.resize(stored + added);
        auto* const to = series.data() + stored;
        for (std::size_t i = 0; i < added; ++i)
            to[i] = convert(from[i]);
    };
    auto eightBits = [](const AccelerationTextParser::Sample& s) {
        return AccData8bit{std::int8_t(s.x), std::int8_t(s.y), std::int8_t(s.z)};
    };
    if (valueRangeBits_ == -1 && !heldWide_) {
        const auto* const wide =
            std::find_if(samples, samples + count, [](const AccelerationTextParser::Sample& s) {
                return s.x != std::int8_t(s.x) || s.y != std::int8_t(s.y) || s.z != std::int8_t(s.z);
            });
        const std::size_t fitting = std::size_t(wide - samples);
        append(*acc8_, samples, fitting, eightBits);
        if (fitting == count)
            return;
        heldWide_ = true;
        widenHeldSamples();
        samples += fitting;
        count -= fitting;
    }
    if (storesEightBits())
        append(*acc8_, samples, count, eightBits);
    else
        append(*acc16_, samples, count, [](const AccelerationTextParser::Sample& s) {
            return AccData16bit{std::int16_t(s.x), std::int16_t(s.y), std::int16_t(s.z)};
        });
}

void XercesHvxHandler::pushMarker() {
    if (measurementDepth_ > 0 && currentMarker_.isAcceptable())
        markers_.push_back(currentMarker_);
}

void XercesHvxHandler::pushNote() {
    if (measurementDepth_ > 0 && currentNote_.isAcceptable())
        notes_.push_back(currentNote_);
}

void XercesHvxHandler::pushPeriod() {
    if (measurementDepth_ > 0 && currentPeriod_.isAcceptable())
        periods_.push_back(currentPeriod_);
}

std::optional<double> XercesHvxHandler::parseFloat(std::u16string_view text) {
    return numberreading::readDecimal(text);
}

std::optional<TDateTime> XercesHvxHandler::parseDate(std::u16string_view text) {
    if (text.size() < dateLength)
        return TDateTime();
    const auto day = fieldAt(text, 1, 2);
    const auto month = fieldAt(text, 4, 2);
    const auto year = fieldAt(text, 7, 4);
    if (!day || !month || !year)
        return std::nullopt;
    return TDateTime::tryEncode({*year, *month, *day, 0, 0, 0, 0});
}

std::optional<TDateTime> XercesHvxHandler::parseTime(std::u16string_view text) {
    if (text.size() < timeLength)
        return TDateTime();
    const auto hour = fieldAt(text, 1, 2);
    const auto minute = fieldAt(text, 4, 2);
    const auto second = fieldAt(text, 7, 2);
    if (!hour || !minute || !second || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 ||
        *second < 0 || *second > 59)
        return std::nullopt;
    return TDateTime::fromMilliseconds(((std::int64_t(*hour) * 60 + *minute) * 60 + *second) * 1000);
}
