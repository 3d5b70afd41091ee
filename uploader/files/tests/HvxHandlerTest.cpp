// The data.xml handler over real parses of small documents.
#include "files/MeasurementLimits.h"
#include "files/XercesHvxHandler.h"
#include "files/XercesSetup.h"
#include "testsupport/HvxFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace {

// A measurement as the handler holds it when the measurement ends.
struct MeasurementSnapshot {
    // The members are copies, because the handler's getters give only its current measurement and
    // the tests look at several after the parse.
    HvxPerson person;
    TDateTime start;
    std::vector<std::uint16_t> rr;
    std::int64_t rrSum = 0;
    std::vector<double> speed, altitude, cadence;
    std::int32_t dataSampleRate = 0, valueRangeBits = 0, gScale = 0;
    double sampleRate = 0;
    std::vector<AccData8bit> acc8;
    std::vector<AccData16bit> acc16;
    std::vector<HvxMarker> markers;
    std::vector<HvxNote> notes;
    std::vector<HvxPeriod> periods;
};

class HandlerRun {
public:
    // Persons answered by position (true when the list runs out).
    explicit HandlerRun(std::vector<bool> answers = {}) : answers_(std::move(answers)) {
        handler.onPersonInfoRead = [this](bool& accept) {
            persons.push_back(*handler.person());
            // Past the end of the list accept keeps the value the handler gave it.
            if (asked_ < answers_.size())
                accept = answers_[asked_];
            ++asked_;
        };
        handler.onPersonRead = [this] { ++personEnds; };
        handler.onMeasurementRead = [this] {
            MeasurementSnapshot m;
            m.person = *handler.measurementPerson();
            m.start = handler.measurementStart();
            m.rr = *handler.rr();
            m.rrSum = handler.rrSum();
            m.speed = *handler.speed();
            m.altitude = *handler.altitude();
            m.cadence = *handler.cadence();
            m.dataSampleRate = handler.dataSampleRate();
            m.valueRangeBits = handler.valueRangeBits();
            m.gScale = handler.gScale();
            m.sampleRate = handler.sampleRate();
            m.acc8 = *handler.acc8();
            m.acc16 = *handler.acc16();
            m.markers = handler.markers();
            m.notes = handler.notes();
            m.periods = handler.periods();
            measurements.push_back(m);
        };
    }

    void parse(const std::string& xml) {
        // Xerces must be initialised before a reader is created.
        xercessetup::ensureInitialized();
        const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
        reader->setContentHandler(&handler);
        // The handler also receives the parser's errors, so malformed text ends parse() with an
        // exception that the tests can catch.
        reader->setErrorHandler(&handler);
        // The source reads the string's own bytes without copying them, so xml must stay alive
        // until parse() returns.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                          u"test.xml");
        reader->parse(source);
    }

    XercesHvxHandler handler;
    std::vector<HvxPerson> persons;
    std::vector<MeasurementSnapshot> measurements;
    int personEnds = 0;

private:
    std::vector<bool> answers_;
    std::size_t asked_ = 0;
};

// The background information comes before the measurements, so the person has been accepted or
// refused by the time they are read.
std::string person(const std::string& background, const std::string& measurements = "") {
    return "<Person><PersonBackgroundInfo>" + background + "</PersonBackgroundInfo>" + measurements +
           "</Person>";
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hvx>\n" + body + "\n</Hvx>\n";
}

TEST(HvxHandler, PersonFields) {
    HandlerRun run;
    run.parse(document(
        person("<Firstname>Anna</Firstname><Lastname>Smith &amp; Sons</Lastname>"
               "<Gender>female</Gender><DateOfBirth>15.06.1980</DateOfBirth><Alias>A</Alias>"
               "<Height>170</Height><Weight>34</Weight><ActivityClass>3,75</ActivityClass>"
               "<MaxHR>241</MaxHR><MinHR>45</MinHR><METmax>12</METmax><VitalCapacity>4.5</VitalCapacity>"
               "<PersonalIdentifier>AB 12 34</PersonalIdentifier><Notes>Hyvä</Notes>"
               "<Email>anna@example.org</Email><Unknown>x</Unknown>") +
        person("<Gender>Male</Gender><DateOfBirth>1.1.1980</DateOfBirth>") +
        person("<Gender>male</Gender><DateOfBirth>31.02.1980</DateOfBirth><Height> 170</Height>")));
    ASSERT_EQ(run.persons.size(), 3u);
    const HvxPerson& a = run.persons[0];
    EXPECT_EQ(a.getFullName(), "Anna Smith & Sons");
    EXPECT_FALSE(a.isMale());
    EXPECT_TRUE(sameMillisecond(a.birthDate(), TDateTime::encode(1980, 6, 15)));
    EXPECT_EQ(a.alias(), "A");
    EXPECT_EQ(a.height(), 170);
    // The weight of 34 is not taken over and reads as 0, while the MaxHR of 241 reads as -1: the
    // fields differ in the value that stands for unusable.
    EXPECT_EQ(a.weight(), 0);
    // A decimal comma reads like a point.
    EXPECT_EQ(a.activityClass(), 3.75);
    EXPECT_EQ(a.maxHr(), -1);
    EXPECT_EQ(a.minHr(), 45);
    EXPECT_EQ(a.metMax(), 12.0);
    EXPECT_EQ(a.vitalCapacity(), 4.5);
    EXPECT_EQ(a.personalIdentifier(), "AB 12 34");
    EXPECT_EQ(a.notes(), "Hyvä");
    EXPECT_EQ(a.email(), "anna@example.org");
    // "Male" with a capital does not count as male; only the lower-case word of the third person
    // does.
    EXPECT_FALSE(run.persons[1].isMale());
    // A date without two-digit day and month gives the zero date. One in the right form that does
    // not exist, such as 31.02.1980 below, gives 1 January 1970 instead.
    EXPECT_TRUE(sameMillisecond(run.persons[1].birthDate(), TDateTime()));
    EXPECT_TRUE(run.persons[2].isMale());
    EXPECT_TRUE(sameMillisecond(run.persons[2].birthDate(), TDateTime::encode(1970, 1, 1)));
    // The space before 170 makes the height unreadable, so it stays 0.
    EXPECT_EQ(run.persons[2].height(), 0);
    EXPECT_EQ(run.personEnds, 3);
}

TEST(HvxHandler, MeasurementContent) {
    HandlerRun run;
    const std::string measurement =
        "<Measurement><PersonBackgroundInfo><Firstname>In</Firstname><Lastname>Measurement</Lastname>"
        "</PersonBackgroundInfo>"
        "<MeasurementInfo><StartTime>07:05:30</StartTime><StartDate>11.09.2015</StartDate></MeasurementInfo>"
        "<RR>800</RR><RR>0</RR><RR>70000</RR><RR></RR><RR>8&#48;0</RR>"
        "<Speed>1,5</Speed><Speed>2.5</Speed><Altitude>100</Altitude><Cadence>80.5</"
        "Cadence>"
        "<DataSampleRate>5</DataSampleRate>"
        "<AccelerationData><SampleRate>0.04</SampleRate><ValueRangeBits>8</ValueRangeBits><Gscale>2.0</"
        "Gscale>"
        "<Acceleration>1,2,3;4,5&#44;6;300,-129,7;</Acceleration></AccelerationData>"
        "<Marker><Name>Sleep time</Name><Position>0</Position></Marker>"
        "<Marker><Position>5</Position></Marker>"
        "<Marker><Name>TV</Name><Position>1000</Position><EndPosition>1600</EndPosition></Marker>"
        "<JournalNote><Date>11.09.2015</Date><Alcohol>2</Alcohol><Text>Hyvä</Text></JournalNote>"
        "<JournalNote><Date>12.09.2015</Date></JournalNote>"
        "<Period><Start>100</Start><End>160</End><PeriodType>0</PeriodType><SleepQuality>good</"
        "SleepQuality></Period>"
        "<Period><Start>100</Start><End>159</End><PeriodType>0</PeriodType></Period>"
        "</Measurement>";
    run.parse(document(person("<Firstname>A</Firstname>", measurement)));
    ASSERT_EQ(run.measurements.size(), 1u);
    const MeasurementSnapshot& m = run.measurements[0];
    // The measurement has background information of its own, which is used instead of that of the
    // enclosing person A.
    EXPECT_EQ(m.person.getFullName(), "In Measurement");
    EXPECT_TRUE(sameMillisecond(m.start, TDateTime::encode(2015, 9, 11, 7, 5, 30)));
    // An interval above 65535 is split to fit 16 bits: 70000 becomes 65535 and 4465. The 0 and the
    // empty element add no entry, and 8&#48;0 reads as 800 although the parser may hand it over in
    // pieces.
    EXPECT_EQ(m.rr, (std::vector<std::uint16_t>{800, 65535, 4465, 800}));
    // The sum takes the intervals as written, before splitting, and comes to 71600.
    EXPECT_EQ(m.rrSum, 800 + 0 + 70000 + 800);
    EXPECT_EQ(m.speed, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(m.altitude, (std::vector<double>{100}));
    EXPECT_EQ(m.cadence, (std::vector<double>{80.5}));
    EXPECT_EQ(m.dataSampleRate, 5);
    EXPECT_EQ(m.sampleRate, 0.04);
    EXPECT_EQ(m.valueRangeBits, 8);
    EXPECT_EQ(m.gScale, 2);
    // The reference &#44; is a comma and separates values like any other. Only the low 8 bits are
    // kept: 300 - 256 = 44, and -129 + 256 = 127.
    EXPECT_EQ(m.acc8, (std::vector<AccData8bit>{{1, 2, 3}, {4, 5, 6}, {44, 127, 7}}));
    EXPECT_TRUE(m.acc16.empty());
    // The marker without a name is dropped, so TV, third in the file, is at index 1.
    ASSERT_EQ(m.markers.size(), 2u);
    EXPECT_EQ(m.markers[1].name, "TV");
    EXPECT_EQ(m.markers[1].endPosition, 1600);
    // The second note has only a date and is dropped.
    ASSERT_EQ(m.notes.size(), 1u);
    EXPECT_EQ(m.notes[0].text, "Hyvä");
    EXPECT_EQ(m.notes[0].alcohol, 2);
    // A period of 160 - 100 = 60 is kept and one of 59 is dropped.
    ASSERT_EQ(m.periods.size(), 1u);
    EXPECT_EQ(m.periods[0].sleepQuality, "good");
}

TEST(HvxHandler, StartWithTimeOnlyAndSampleTails) {
    HandlerRun run;
    const std::string settings =
        "<ValueRangeBits>16</ValueRangeBits><Gscale>2</Gscale><SampleRate>0.04</SampleRate>";
    run.parse(document(
        person("", "<Measurement><MeasurementInfo><StartTime>07:05:30</StartTime></MeasurementInfo>"
                   "<AccelerationData></AccelerationData>"
                   "</Measurement>"
                   "<Measurement><AccelerationData>" +
                       settings +
                       "<Acceleration>1,2,3;4,5,6</Acceleration></AccelerationData></Measurement>"
                       "<Measurement><AccelerationData>" +
                       settings +
                       "<Acceleration>7,8,9;-1,70000,2;</Acceleration></AccelerationData></Measurement>")));
    ASSERT_EQ(run.measurements.size(), 3u);
    // A time without a date falls on day zero of TDateTime, 30 December 1899.
    EXPECT_TRUE(sameMillisecond(run.measurements[0].start, TDateTime::encode(1899, 12, 30, 7, 5, 30)));
    EXPECT_TRUE(run.measurements[0].acc8.empty() && run.measurements[0].acc16.empty());
    // A setting that is not in the file reads as -1, which tells it from a real value.
    EXPECT_EQ(run.measurements[0].valueRangeBits, -1);
    EXPECT_EQ(run.measurements[0].sampleRate, -1.0);
    // A triple after the last ";" does not count, nor does it carry into the next measurement.
    EXPECT_EQ(run.measurements[1].acc16, (std::vector<AccData16bit>{{1, 2, 3}}));
    // Here the low 16 bits are kept: 70000 - 65536 = 4464. An RR interval of 70000 is split at
    // 65535 instead and leaves 4465.
    EXPECT_EQ(run.measurements[2].acc16, (std::vector<AccData16bit>{{7, 8, 9}, {-1, 4464, 2}}));
}

TEST(HvxHandler, RefusedPersonsAreNotRead) {
    HandlerRun run({false, true});
    const std::string measurement = "<Measurement><RR>800</RR><Marker><Name>Nap</Name><Position>0</Position>"
                                    "</Marker></Measurement>";
    run.parse(document(person("<Firstname>No</Firstname>", measurement) +
                       person("<Firstname>Yes</Firstname>", measurement)));
    // The refused person's measurement is still reported, but without content, so a caller must
    // not take the notification as a sign of data.
    ASSERT_EQ(run.measurements.size(), 2u);
    EXPECT_TRUE(run.measurements[0].rr.empty());
    EXPECT_TRUE(run.measurements[0].markers.empty());
    EXPECT_EQ(run.measurements[1].rr, (std::vector<std::uint16_t>{800}));
    EXPECT_EQ(run.measurements[1].markers.size(), 1u);
}

TEST(HvxHandler, RecordsAndSeriesOutsideAMeasurementAreIgnored) {
    HandlerRun run;
    run.parse(
        document("<RR>900</RR><Marker><Name>Nap</Name><Position>0</Position></Marker>" +
                 person("", "<Measurement><RR>800</RR></Measurement><RR>700</RR>"
                            "<Marker><Name>Nap</Name><Position>0</Position></Marker>"
                            "<AccelerationData><ValueRangeBits>8</ValueRangeBits></AccelerationData>")));
    ASSERT_EQ(run.measurements.size(), 1u);
    // The handler keeps the last measurement after it has ended. The 900 before it and the 700
    // after it are not added, and neither are the marker and the sample width that follow it.
    EXPECT_EQ(*run.handler.rr(), (std::vector<std::uint16_t>{800}));
    EXPECT_TRUE(run.handler.markers().empty());
    EXPECT_EQ(run.handler.valueRangeBits(), -1);
}

TEST(HvxHandler, PersonWithoutBackgroundInformationIsNotAnswered) {
    // The single answer refuses the first person. The second has no background information, so
    // nobody is asked about it and persons stays at one.
    HandlerRun run({false});
    run.parse(document(person("<Firstname>A</Firstname>") +
                       "<Person><Measurement><RR>800</RR></Measurement></Person>"));
    EXPECT_EQ(run.persons.size(), 1u);
    EXPECT_FALSE(run.handler.personInfoAnswered());
    // The refusal of the person before must not carry over: each person starts as accepted.
    EXPECT_TRUE(run.handler.personAccepted());
    ASSERT_EQ(run.measurements.size(), 1u);
}

// Content past a bound ends the parse with the reason; what came before it was handed out.
TEST(HvxHandler, ContentBeyondItsBoundsEndsTheParse) {
    // One character more than an element's text may have.
    const std::string pastTheBound(measurementlimits::maxElementTextLength + 1, 't');
    // In the split case the pieces are the bound less 9 characters, one "&" and 10 more, together
    // 2 past the bound though each piece is within it, so the handler has to count across pieces.
    // The pause is one millisecond over 7 * 24 * 3600 * 1000 = 604800000.
    struct Case {
        const char* what;
        std::string measurement;
        const char* reason;
    } cases[] = {
        {"journal text", "<JournalNote><Text>" + pastTheBound + "</Text></JournalNote>",
         "The text of the element Text is longer than 1048576 characters"},
        {"split text",
         "<Marker><Name>" + pastTheBound.substr(10) + "&amp;" + std::string(10, 'n') + "</Name></Marker>",
         "The text of the element Name is longer"},
        {"a pause longer than a week", "<RR>800</RR><RR>604800001</RR>",
         "An RR interval of 604800001 ms is longer than any recorder records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerRun run;
        try {
            run.parse(document(
                person("<Firstname>A</Firstname>", "<Measurement/>") +
                person("<Firstname>B</Firstname>", "<Measurement>" + c.measurement + "</Measurement>")));
            // Reached only when the parse went through, since a refusal leaves the block by the
            // exception.
            ADD_FAILURE() << "no error";
        } catch (const HvxContentError& error) {
            // rfind(..., 0) == 0 compares only the start, so a reason may leave out the end of the
            // message.
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
        EXPECT_EQ(run.persons.size(), 2u);
        // Only A's empty measurement was handed out; B's was cut off before its end.
        EXPECT_EQ(run.measurements.size(), 1u);
    }
}

// Text that entities of a document type expand past the bounds; files refuse document types
// before the parser reads them, the handler's bounds hold without that as well.
TEST(HvxHandler, TextExpandedThroughEntitiesMeetsTheSameBounds) {
    const std::string m = "<Measurement>&gaps;</Measurement>";
    // The notes grow to 600 * 2048 = 1228800 characters from a short text, so the bound has to be
    // applied to the expanded text and not to the size of the file.
    struct Case {
        const char* what;
        std::string prolog;
        std::string body;
        const char* reason;
        // The measurements handed out before the error. A week of 604800000 ms fills 9229 entries,
        // so a hundred of them make 922900 a measurement: 54 measurements hold 49836600 entries,
        // and the 55th would take the file past 50000000.
        std::size_t measurements;
    } cases[] = {
        {"notes", "<!DOCTYPE Hvx [<!ENTITY n \"" + std::string(2048, 'n') + "\">]>\n",
         person("<Firstname>A</Firstname>") +
             person("<Notes>" + testsupport::repeatedText("&n;", 600) + "</Notes>"),
         "The text of the element Notes is longer than 1048576 characters", 0},
        {"RR entries of the whole file",
         "<!DOCTYPE Hvx [<!ENTITY gaps \"" + testsupport::repeatedText("<RR>604800000</RR>", 100) + "\">]>\n",
         person("<Firstname>A</Firstname>", testsupport::repeatedText(m, 55)),
         "The file holds more than 50000000 RR intervals", 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerRun run;
        try {
            // Put together without document(), because a document type has to stand between the
            // XML declaration and the root element.
            run.parse("<?xml version=\"1.0\"?>\n" + c.prolog + "<Hvx>" + c.body + "</Hvx>");
            ADD_FAILURE() << "no error";
        } catch (const HvxContentError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
        EXPECT_EQ(run.measurements.size(), c.measurements);
    }
}

TEST(HvxHandler, ContentWithinItsBoundsIsRead) {
    HandlerRun run;
    const std::string atTheBound(measurementlimits::maxElementTextLength, 'n');
    // Notes of exactly the bound are read. The element Unused has twice as much text and passes,
    // so the bound does not apply to text of an element the handler has no use for.
    run.parse(
        document(person("<Notes>" + atTheBound + "</Notes><Unused>" + atTheBound + atTheBound + "</Unused>",
                        "<Measurement><RR>604800000</RR><RR>0000800</RR></Measurement>")));
    ASSERT_EQ(run.persons.size(), 1u);
    EXPECT_EQ(std::size_t(run.persons[0].notes().size()), atTheBound.size());
    ASSERT_EQ(run.measurements.size(), 1u);
    const MeasurementSnapshot& m = run.measurements[0];
    // A week-long pause is filled.
    ASSERT_EQ(m.rr.size(), 9228u + 1 + 1);
    EXPECT_EQ(m.rr[9227], 65535);
    // The rest is 604800000 - 604756980 = 43020.
    EXPECT_EQ(m.rr[9228], 604800000 - 9228 * 65535);
    // Written as 0000800: a few leading zeros do no harm.
    EXPECT_EQ(m.rr[9229], 800);
    EXPECT_EQ(m.rrSum, 604800000 + 800);
    EXPECT_TRUE(m.speed.empty());
}

// A series value that does not read ends the parse at its line: the measurement would arrive
// without it. What came before was handed out.
TEST(HvxHandler, SeriesValueThatDoesNotReadEndsTheParseAtItsLine) {
    // The first value has the letter O in place of a zero. The third would be 800 but has a
    // hundred zeros before it, so the length of the text counts too and not only its value.
    const std::string values[] = {
        "<RR>8O0</RR>",       "<RR> 812 </RR>",         "<RR>" + std::string(100, '0') + "800</RR>",
        "<Speed>1e3</Speed>", "<Altitude>x</Altitude>", "<Cadence>" + std::string(100, '1') + "</Cadence>",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        HandlerRun run;
        try {
            run.parse(
                document(person("<Firstname>A</Firstname>", "<Measurement><RR>800</RR></Measurement>") +
                         person("<Firstname>B</Firstname>", "<Measurement><RR>800</RR>\n<RR>810</RR>\n" +
                                                                value + "<RR>820</RR></Measurement>")));
            ADD_FAILURE() << "no error";
        } catch (const HvxContentError& error) {
            EXPECT_EQ(error.textId(), "form_hvx_reader_text29");
            EXPECT_EQ(error.line(), 5u);
            EXPECT_EQ(std::string(error.what()).rfind("Line 5: the ", 0), 0u) << error.what();
        }
        // B's intervals before the bad value are not handed out as a shortened measurement; only
        // A's measurement arrives.
        EXPECT_EQ(run.measurements.size(), 1u);
    }
}

// The samples of a measurement are one series with one width, g scale and rate. A setting may
// come before or after the samples, and come again with its value; one that changes after samples
// ends the parse at its line, instead of keeping one of two series.
TEST(HvxHandler, SecondAccelerationSeriesEndsTheParseAtItsLine) {
    auto block = [](const std::string& settings, const std::string& samples) {
        return "<AccelerationData>" + settings + "<Acceleration>" + samples +
               "</Acceleration></AccelerationData>\n";
    };
    const std::string eight =
        "<ValueRangeBits>8</ValueRangeBits><Gscale>2</Gscale><SampleRate>0.04</SampleRate>";
    struct Case {
        const char* what;
        std::string blocks;
        // The samples expected at each width. They stay 0 in the refused cases, where no
        // measurement is compared.
        std::size_t acc8 = 0, acc16 = 0;
        std::uint64_t refusedAt = 0;
    } cases[] = {
        {"one setting of each", block(eight, "1,2,3;4,5,6;"), 2},
        {"settings again with their values", block(eight, "1,2,3;") + block(eight, "4,5,6;"), 2},
        {"settings after the samples",
         block("<ValueRangeBits>8</ValueRangeBits>", "1,2,3;") +
             "<AccelerationData><Gscale>2</Gscale><SampleRate>0.04</SampleRate>"
             "</AccelerationData>",
         1},
        {"a width changed before any sample",
         block("<ValueRangeBits>8</ValueRangeBits><Gscale>2</Gscale><SampleRate>0.04</SampleRate>", "") +
             block("<ValueRangeBits>16</ValueRangeBits>", "1,2,3;"),
         0, 1},
        {"8-bit, then 16-bit samples",
         block(eight, "1,2,3;") + block("<ValueRangeBits>16</ValueRangeBits>", "4,5,6;"), 0, 0, 5},
        {"a second g scale", block(eight, "1,2,3;") + block("<Gscale>4</Gscale>", "4,5,6;"), 0, 0, 5},
        {"a second rate",
         block(eight, "1,2,3;") + "<AccelerationData>\n<SampleRate>0.02</SampleRate></AccelerationData>", 0,
         0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerRun run;
        try {
            run.parse(document(
                person("<Firstname>A</Firstname>", "<Measurement>\n" + c.blocks + "</Measurement>")));
            // A case that should have been refused but was read fails here, as its refusedAt is
            // not 0.
            EXPECT_EQ(c.refusedAt, 0u) << "no error";
            ASSERT_EQ(run.measurements.size(), 1u);
            EXPECT_EQ(run.measurements[0].acc8.size(), c.acc8);
            EXPECT_EQ(run.measurements[0].acc16.size(), c.acc16);
        } catch (const HvxContentError& error) {
            EXPECT_EQ(error.textId(), "form_hvx_reader_text30");
            EXPECT_EQ(error.line(), c.refusedAt) << error.what();
            // The samples read before the conflict are dropped with the measurement instead of
            // being reported alone.
            EXPECT_TRUE(run.measurements.empty());
        }
    }
}

// Samples read before their size keep the same low bits as samples read after it, whether their
// values fit 8 bits, and from which sample on they do not.
TEST(HvxHandler, SamplesBeforeTheirSizeReadAsAfterIt) {
    const struct {
        const char* what;
        std::string samples;
        // Counts only triples closed by a semicolon, so the 300,1,1 at the end of the last case is
        // left out.
        std::size_t count;
    } cases[] = {
        {"values of 8 bits", "<Acceleration>1,-2,3;-128,127,0;</Acceleration>", 2},
        {"wider values", "<Acceleration>300,-129,7;-40000,70000,-1;</Acceleration>", 2},
        {"wider values after some of 8 bits", "<Acceleration>1,2,3;-4,5,6;300,-129,7;8,9,10;</Acceleration>",
         4},
        {"wider values in a later text",
         "<Acceleration>1,2,3;-4,5,6;</Acceleration><Acceleration>7,128,9;</Acceleration>", 3},
        {"a wider value after the last separator", "<Acceleration>1,2,3;4,5,6;300,1,1</Acceleration>", 2},
    };
    const std::string others = "<Gscale>2</Gscale><SampleRate>0.04</SampleRate>";
    for (const auto& c : cases) {
        // Each text is read at both widths, since the handler cannot know which one will follow
        // while it is holding samples without a size.
        for (const int bits : {8, 16}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bits) + " bits");
            const std::string size = "<ValueRangeBits>" + std::to_string(bits) + "</ValueRangeBits>";
            // Indexed by sizeFirst: 0 holds the reading with the size last, 1 the one with the
            // size first.
            MeasurementSnapshot read[2];
            for (const bool sizeFirst : {true, false}) {
                HandlerRun run;
                const std::string data = sizeFirst ? size + others + c.samples : others + c.samples + size;
                run.parse(
                    document(person("<Firstname>A</Firstname>", "<Measurement><AccelerationData>" + data +
                                                                    "</AccelerationData></Measurement>")));
                ASSERT_EQ(run.measurements.size(), 1u);
                read[sizeFirst] = run.measurements[0];
            }
            EXPECT_EQ(read[false].acc8, read[true].acc8);
            EXPECT_EQ(read[false].acc16, read[true].acc16);
            // Two empty readings would also be equal, so the number of samples is checked as well.
            EXPECT_EQ(read[false].acc8.size() + read[false].acc16.size(), c.count);
            // All samples must be in the list of the stated width; the other one must be empty,
            // even when the first values would have fitted 8 bits.
            EXPECT_EQ(bits == 8 ? read[false].acc16.size() : read[false].acc8.size(), 0u);
        }
    }
}

// A g scale that is not a whole number, and a sample rate (the time between two samples) of 0,
// end the parse at their line whether they come before or after the samples: read as 2 g, or as
// samples all at the start, the measurement would be sent changed. A whole g scale written with
// a decimal mark reads.
TEST(HvxHandler, UnusableAccelerationSettingsEndTheParseAtTheirLine) {
    const std::string samples = "<Acceleration>1,2,3;4,5,6;</Acceleration>\n";
    const std::string range = "<ValueRangeBits>8</ValueRangeBits>\n";
    const std::string rate = "<SampleRate>0.04</SampleRate>\n";
    const std::string scale = "<Gscale>2</Gscale>\n";
    // From line 4, one a line: the sample size, the rate and the g scale, then the samples; or the
    // sample size, the samples, the rate and the g scale.
    enum class Refused { None, Rate, Scale };
    const struct {
        const char* what;
        std::string rate, scale;
        Refused refused;
        // The expected values of the cases that read; a refused case leaves both at -1 and does
        // not compare them.
        std::int32_t gScale = -1;
        double sampleRate = -1.0;
    } cases[] = {
        {"g scale 2.5", rate, "<Gscale>2.5</Gscale>\n", Refused::Scale},
        {"g scale 2,5", rate, "<Gscale>2,5</Gscale>\n", Refused::Scale},
        {"g scale 4.000001", rate, "<Gscale>4.000001</Gscale>\n", Refused::Scale},
        {"sample rate 0", "<SampleRate>0</SampleRate>\n", scale, Refused::Rate},
        {"sample rate 0.00", "<SampleRate>0.00</SampleRate>\n", scale, Refused::Rate},
        {"g scale 2.0", rate, "<Gscale>2.0</Gscale>\n", Refused::None, 2, 0.04},
        {"g scale 8,00", "<SampleRate>0.02</SampleRate>\n", "<Gscale>8,00</Gscale>\n", Refused::None, 8,
         0.02},
    };
    for (const auto& c : cases) {
        for (const bool settingsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (settingsFirst ? ", before the samples" : ", after them"));
            const std::string data =
                settingsFirst ? range + c.rate + c.scale + samples : range + samples + c.rate + c.scale;
            const std::uint64_t line = (settingsFirst ? 5u : 6u) + (c.refused == Refused::Scale ? 1u : 0u);
            HandlerRun run;
            try {
                run.parse(
                    document(person("<Firstname>A</Firstname>", "<Measurement><AccelerationData>\n" + data +
                                                                    "</AccelerationData></Measurement>")));
                EXPECT_EQ(c.refused, Refused::None) << "no error";
                ASSERT_EQ(run.measurements.size(), 1u);
                EXPECT_EQ(run.measurements[0].gScale, c.gScale);
                EXPECT_EQ(run.measurements[0].sampleRate, c.sampleRate);
                EXPECT_EQ(run.measurements[0].acc8, (std::vector<AccData8bit>{{1, 2, 3}, {4, 5, 6}}));
            } catch (const HvxContentError& error) {
                // An error in a case that should read fails here, with the message shown.
                EXPECT_NE(c.refused, Refused::None) << error.what();
                EXPECT_EQ(error.textId(), "form_hvx_reader_text31");
                EXPECT_EQ(error.line(), line) << error.what();
                EXPECT_EQ(std::string(error.what()).rfind("Line " + std::to_string(line) + ": the ", 0), 0u)
                    << error.what();
                EXPECT_TRUE(run.measurements.empty());
            }
        }
    }
}

TEST(HvxHandler, MalformedDocumentsEndWithTheParseError) {
    HandlerRun run;
    // Breaks off inside a tag after one complete person.
    const std::string cut = "<Hvx>" + person("<Firstname>A</Firstname>") + "<Person><Persona";
    EXPECT_THROW(run.parse(cut), xercesc::SAXParseException);
    // The person before the break was announced as it was read, so a caller may already hold data
    // when the parse fails.
    EXPECT_EQ(run.persons.size(), 1u);
    // These use a fresh HandlerRun each, so nothing is left over from the parse that failed
    // before.
    EXPECT_THROW(HandlerRun().parse("<Hvx><Person></Hvx>"), xercesc::SAXParseException);
    EXPECT_THROW(HandlerRun().parse("not xml at all"), xercesc::SAXParseException);
}

TEST(HvxHandler, ValueReaders) {
    EXPECT_EQ(XercesHvxHandler::parseFloat(u"1,5"), 1.5);
    // The form with an exponent is refused, not read as 1 or as 1000.
    EXPECT_EQ(XercesHvxHandler::parseFloat(u"1e3"), std::nullopt);
    // The day comes first, and a slash separates as well as a point. The star needs a value to be
    // there: an empty result would make the test undefined.
    EXPECT_TRUE(sameMillisecond(*XercesHvxHandler::parseDate(u"11/09/2015"), TDateTime::encode(2015, 9, 11)));
    // A date of the wrong shape gives the zero date, while one of the right shape that does not
    // exist, as in the next line, gives nothing. Callers can tell the two apart.
    EXPECT_TRUE(sameMillisecond(*XercesHvxHandler::parseDate(u"1.1.1980"), TDateTime()));
    EXPECT_EQ(XercesHvxHandler::parseDate(u"30.02.2015"), std::nullopt);
    EXPECT_TRUE(sameMillisecond(*XercesHvxHandler::parseTime(u"23:59:59"),
                                TDateTime::encode(1899, 12, 30, 23, 59, 59)));
    // Times follow the same rule: a one-digit hour is the wrong shape and gives zero, an hour of
    // 24 is out of range and gives nothing.
    EXPECT_TRUE(sameMillisecond(*XercesHvxHandler::parseTime(u"7:05:30"), TDateTime()));
    EXPECT_EQ(XercesHvxHandler::parseTime(u"24:00:00"), std::nullopt);
}

} // namespace
