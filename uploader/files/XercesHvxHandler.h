#pragma once

#include "files/AccelerationTextParser.h"
#include "files/HvxModel.h"
#include "files/XmlNameBounds.h"
#include "records/IbiDataElement.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace hvxxml {
// The element names the handler knows, and where the text of an element goes.
enum class ElementName : std::uint8_t;
enum class TextRoute : std::uint8_t;
} // namespace hvxxml

// Content the handler refuses to read on: an element text past its bound, RR data beyond what any
// recorder records, a series value that does not read, a second acceleration series. Ends the
// parse as a parse error does; what() says why.
class HvxContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // With the identifier of the text that tells the user, whose "%s" is the line.
    HvxContentError(const std::string& what, std::string textId, std::uint64_t line)
        : std::runtime_error(what), textId_(std::move(textId)), line_(line) {}

    // Empty when what() is all there is.
    const std::string& textId() const { return textId_; }
    std::uint64_t line() const { return line_; }

private:
    std::string textId_;
    std::uint64_t line_ = 0;
};

// Thrown out of the parse when stopRequested answers true.
class HvxParseStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the reading was stopped"; }
};

// The SAX2 handler of an HVX file's data.xml: turns the events into a person's background
// information and the series, markers, notes and periods of the measurement being read, and says
// when a person's background information is complete, when a person ends and when a measurement
// ends. Elements are known by their local name and those of their parent and grandparent;
// attribute values are never read; unknown elements are skipped with their text.
//
// The text of an element is gathered until a child element starts or the element ends, so a value
// the parser hands over in several pieces reads as one; only elements whose text is used are
// gathered. A text past its bound ends the parse with HvxContentError, and so does an RR interval
// longer than any recording or a file of more RR entries than the per-file bound, and so does a
// series value (RR, speed, altitude, cadence) that does not read, a negative RR interval, an
// acceleration sample size, g scale or rate that does not read or cannot be used (a size other
// than 8 or 16 bits, a rate not above 0, a g scale that is negative or not whole), one other than
// the one the measurement's samples were read with (its samples are one series), or samples whose
// measurement ends without all three: each names its line. The settings may come before or after
// the samples; samples read before their size are held with 8-bit axes while their values fit
// them (and with 16-bit axes from the first that does not) until it comes. Acceleration
// text streams through a parser of its own, into series with room for every sample the document
// can hold, backed by memory only where written. Series, markers, notes and periods are taken
// only inside a Measurement.
//
// The names and namespace declarations the parser reports are counted as they arrive
// (XmlNameBounds): the first one past its bound ends the parse with XmlBoundExceeded.
class XercesHvxHandler : public xercesc::DefaultHandler {
public:
    XercesHvxHandler();
    ~XercesHvxHandler() override;
    XercesHvxHandler(const XercesHvxHandler&) = delete;
    XercesHvxHandler& operator=(const XercesHvxHandler&) = delete;

    // Asked, with true preset, whether the person whose background information just ended is to be
    // read; the answer becomes personAccepted().
    std::function<void(bool& accept)> onPersonInfoRead;
    std::function<void()> onPersonRead;
    std::function<void()> onMeasurementRead;
    // Asked after each notification and every few hundred elements or text blocks, so that one
    // whole-document parse can be stopped; true ends the parse with HvxParseStopped.
    std::function<bool()> stopRequested;

    // The size of the document in bytes, when known: no reservation for a series goes beyond what
    // a document of that size can hold.
    void setDocumentSize(std::uint64_t bytes) { documentBytes_ = bytes; }

    // SAX2 content side.
    void setDocumentLocator(const xercesc::Locator* locator) override;
    void startDocument() override;
    void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;
    // Error side: a fatal error ends the parse; errors and warnings are ignored.
    void fatalError(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void warning(const xercesc::SAXParseException& exception) override;

    // State read during the notifications. The person and measurement person are empty before
    // their first element; the series are null before the first Measurement.
    bool personAccepted() const { return personAccepted_; }
    // Whether the current person's background information has been answered.
    bool personInfoAnswered() const { return personInfoAnswered_; }
    const std::optional<HvxPerson>& person() const { return person_; }
    const std::optional<HvxPerson>& measurementPerson() const { return measurementPerson_; }
    TDateTime measurementStart() const { return measurementStart_; }
    const std::vector<HvxMarker>& markers() const { return markers_; }
    const std::vector<HvxNote>& notes() const { return notes_; }
    const std::vector<HvxPeriod>& periods() const { return periods_; }
    const IBI_VECTOR& rr() const { return rr_; }
    std::int64_t rrSum() const { return rrSum_; }
    std::int32_t dataSampleRate() const { return dataSampleRate_; }
    const MISC_VECTOR& speed() const { return speed_; }
    const MISC_VECTOR& altitude() const { return altitude_; }
    const MISC_VECTOR& cadence() const { return cadence_; }
    std::int32_t valueRangeBits() const { return valueRangeBits_; }
    std::int32_t gScale() const { return gScale_; }
    double sampleRate() const { return sampleRate_; }
    const ACC_8BIT_VECTOR& acc8() const { return acc8_; }
    const ACC_16BIT_VECTOR& acc16() const { return acc16_; }

    // Readers of values, shared with the tests: nothing when the text does not read.
    static std::optional<double> parseFloat(std::u16string_view text);
    // dd.mm.yyyy by position; a text under 10 characters gives day 0 (1899-12-30).
    static std::optional<TDateTime> parseDate(std::u16string_view text);
    // hh:mm:ss by position; a text under 8 characters gives 0.
    static std::optional<TDateTime> parseTime(std::u16string_view text);

private:
    using Name = hvxxml::ElementName;
    using Route = hvxxml::TextRoute;
    struct OpenElement {
        Name name;
        Route route;
    };

    Name nameAt(std::size_t fromTop) const;
    Route routeOf(Name name, Name parent, Name grandparent) const;
    void gatherText(const XMLCh* chars, XMLSize_t length, const OpenElement& element);
    void routeText();

    void resetPerson();
    void giveBackSeriesRoom();
    void resetMeasurement();
    void setPersonField(HvxPerson& target, Name field, std::u16string_view text);
    void setMeasurementInfo(Name field, std::u16string_view text);
    void setMarkerField(Name field, std::u16string_view text);
    void setPeriodField(Name field, std::u16string_view text);
    void setNoteField(Name field, std::u16string_view text);
    void addRr(std::u16string_view text);
    void addAcceleration(Name field, std::u16string_view text);
    void addSamples(const AccelerationTextParser::Sample* samples, std::size_t count);
    void beginAcceleration();
    void endAcceleration();
    void pushMarker();
    void pushNote();
    void pushPeriod();
    void stopIfRequested();
    void countWork(std::size_t work);
    bool storesEightBits() const;
    template <typename Series> void reserveSampleRoom(Series& series) const;
    void widenHeldSamples();
    void narrowHeldSamples();
    void checkAccelerationSettings() const;
    [[noreturn]] void refuseSeriesValue(std::u16string_view text,
                                        const char* textId = "form_hvx_reader_text29",
                                        const char* why = "does not read") const;

    const xercesc::Locator* locator_ = nullptr;
    XmlNameBounds nameBounds_;
    std::vector<OpenElement> elementStack_;
    std::u16string text_;
    bool textTooLong_ = false;
    int measurementDepth_ = 0;
    bool accelerationOpen_ = false;
    AccelerationTextParser accelerationParser_;
    std::size_t samplesBeforeText_ = 0;
    std::uint64_t documentBytes_ = 0;
    std::size_t rrEntriesInFile_ = 0;
    std::size_t workSinceStopCheck_ = 0;

    bool personAccepted_ = true;
    bool personInfoAnswered_ = false;
    std::optional<HvxPerson> person_;
    std::optional<HvxPerson> measurementPerson_;
    TDateTime measurementStart_;
    std::vector<HvxMarker> markers_;
    std::vector<HvxNote> notes_;
    std::vector<HvxPeriod> periods_;
    HvxMarker currentMarker_;
    HvxNote currentNote_;
    HvxPeriod currentPeriod_;
    IBI_VECTOR rr_;
    std::int64_t rrSum_ = 0;
    std::int32_t dataSampleRate_ = 0;
    MISC_VECTOR speed_;
    MISC_VECTOR altitude_;
    MISC_VECTOR cadence_;
    std::int32_t valueRangeBits_ = -1;
    // Whether a sample read before the range had a value wider than 8 bits: the samples go to the
    // 16-bit series from there on.
    bool heldWide_ = false;
    std::int32_t gScale_ = -1;
    double sampleRate_ = -1.0;
    ACC_8BIT_VECTOR acc8_;
    ACC_16BIT_VECTOR acc16_;
};
