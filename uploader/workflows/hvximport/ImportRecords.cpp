/*
 * Turns what the HVX reading yields into what the import sends or lists. A file person becomes a
 * new user and a record of body values, and the handler's current measurement becomes one upload
 * record, or is judged too short or out of range and then listed under an owner name. The
 * functions keep no state, so the caller passes in the current time and the permitted start range.
 * A value outside its range is left unset in the record; it does not stop the import.
 */
#include "workflows/hvximport/ImportRecords.h"

#include "files/XercesHvxHandler.h"
#include "shell/common/TCommon.h"

#include <cmath>

namespace hvximport {

namespace {

constexpr int minimumAge = 8;
constexpr int maximumAge = 110;
// A metMax of 12.0 is sent as a maxVO2 of 42.0.
constexpr double metToVo2 = 3.5;
// Against a product like 2.3 * 10 coming out just under 23 in binary arithmetic.
constexpr double tenthsTolerance = 1e-9;

// Both ends count as inside, so a height of 100 or 250 is kept. A NaN fails both comparisons and
// counts as outside.
template <class T> bool within(T value, T low, T high) {
    return low <= value && value <= high;
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

TDateTime earliestStart() {
    return TDateTime::encode(1990, 1, 1);
}

User newUserFor(const HvxPerson& person) {
    User user;
    user.firstName = nonEmpty(person.firstName());
    user.lastName = nonEmpty(person.lastName());
    user.email = nonEmpty(person.email());
    if (!person.personalIdentifier().isEmpty()) {
        user.manualPersonId = true;
        // replace() changes its string in place, so it works on a copy; "AB 12" becomes "AB_12".
        user.personName = QString(person.personalIdentifier()).replace(u' ', u'_');
    }
    return user;
}

PersonalInfo personalInfoFor(const HvxPerson& person, TDateTime now) {
    PersonalInfo info;
    if (within(person.height(), 100, 250))
        info.height = double(person.height());
    if (within(person.weight(), 35, 250))
        info.weight = double(person.weight());
    if (within(TCommon::getAge(person.birthDate(), now), minimumAge, maximumAge))
        info.birthDate = person.birthDate();
    // The class goes out in whole tenths, cut off and not rounded: 7.25 gives 72.5 and is sent as
    // 72, and 10.0 is sent as 100.
    if (within(person.activityClass(), 0.0, 10.0))
        info.activityClass = std::int32_t(std::trunc(person.activityClass() * 10 + tenthsTolerance));
    info.isMale = person.isMale();
    if (within(person.maxHr(), 100, 240))
        info.maxHR = double(person.maxHr());
    if (within(person.minHr(), 30, 100))
        info.minHR = double(person.minHr());
    if (within(person.metMax(), 1.0, 27.0))
        info.maxVO2 = person.metMax() * metToVo2;
    info.notes = nonEmpty(person.notes());
    return info;
}

std::optional<SkipReason> skipReasonOf(std::int64_t rrSumMs, TDateTime start, TDateTime earliest,
                                       TDateTime latest) {
    if (rrSumMs <= TCommon::minimumMeasurementMs)
        return SkipReason::TooShort;
    // The comparison is made in whole milliseconds, and a start equal to either limit is still
    // uploaded.
    const std::int64_t startMs = start.toMilliseconds();
    if (startMs < earliest.toMilliseconds() || startMs > latest.toMilliseconds())
        return SkipReason::StartOutOfRange;
    return std::nullopt;
}

IbiDataElement uploadRecordOf(const XercesHvxHandler& handler) {
    IbiDataElement record;
    record.start = handler.measurementStart();
    record.duration = handler.rrSum();
    if (handler.rr())
        record.rr = handler.rr();
    const double interval = double(handler.dataSampleRate());
    // The interval is set together with its series, so a missing or empty series leaves both at
    // the record's defaults.
    auto share = [interval](const MISC_VECTOR& series, MISC_VECTOR& target, double& targetInterval) {
        if (series && !series->empty()) {
            target = series;
            targetInterval = interval;
        }
    };
    share(handler.speed(), record.speed, record.speedInterval);
    share(handler.altitude(), record.altitude, record.altitudeInterval);
    share(handler.cadence(), record.cadence, record.cadenceInterval);
    // The value range decides which sample list counts, so at most one of the two flags is true
    // even if the handler holds both lists.
    const bool has8 = handler.valueRangeBits() == 8 && handler.acc8() && !handler.acc8()->empty();
    const bool has16 = handler.valueRangeBits() == 16 && handler.acc16() && !handler.acc16()->empty();
    // A negative scale or a sample rate of -1 or less leaves the whole acceleration part out,
    // while the other series are still sent.
    if (handler.gScale() >= 0 && handler.sampleRate() > -1 && (has8 || has16)) {
        record.acc16bit = has16;
        record.gScale = handler.gScale();
        record.accInterval = handler.sampleRate();
        if (has16)
            record.acc16Samples = handler.acc16();
        else
            record.acc8Samples = handler.acc8();
    }
    return record;
}

QString measurementOwner(const XercesHvxHandler& handler) {
    // The order sets the precedence: the measurement's own person comes first. Trimming serves the
    // test alone; the name is returned as it stands.
    for (const std::optional<HvxPerson>* person : {&handler.measurementPerson(), &handler.person()}) {
        if (*person && !(*person)->getFullName().trimmed().isEmpty())
            return (*person)->getFullName();
    }
    return QStringLiteral(" ");
}

int countRemainingPersons(const std::vector<HvxImportItem>& items, std::size_t from) {
    int count = 0;
    // A from at or past the end gives 0.
    for (std::size_t i = from; i < items.size(); ++i)
        if (items[i].action != ImportAction::Ignore)
            ++count;
    return count;
}

} // namespace hvximport
