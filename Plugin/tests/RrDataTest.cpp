// getRrData end to end: the series the page receives decode to exactly the simulated recorder's
// values, joined across gaps as the rules say, with the copies on disk.
#include "Plugin/tests/harness/PageValues.h"
#include "Plugin/tests/harness/PluginFixture.h"
#include "Plugin/tests/harness/ZipReading.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace pluginharness;
using pluginkit::variant;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace {

constexpr std::int64_t kStart = 1394010422000; // 2014-03-05 09:07:02 UTC

// Gives each test a simulated recorder with three known measurements. The tests ask for them
// through the page and compare the decoded answer with the values the simulator kept.
class RrData : public PluginFixture {
protected:
    // Recorder HW1234 with two 8-bit measurements (7, 8) and one 14-bit one (9).
    void SetUp() override {
        // The base set-up has to run before addRecorder, which relies on the fixture being in
        // place.
        PluginFixture::SetUp();
        recorder_ = addRecorder("HW1234");
        hw2sim::RecordingPlan plan;
        plan.beats = 90;
        a_ = hw2sim::makeMeasurement(7, plan);
        // The same plan is changed step by step, so later measurements inherit earlier settings: 8
        // has 60 beats around 700 ms, and 9 keeps both and adds 14-bit samples every 10000 us.
        // Reordering these lines changes the measurements.
        plan.beats = 60;
        plan.meanRrMs = 700;
        b_ = hw2sim::makeMeasurement(8, plan);
        plan.fourteenBit = true;
        plan.sampleIntervalUs = 10000;
        wide_ = hw2sim::makeMeasurement(9, plan);
        for (const auto* m : {&a_, &b_, &wide_})
            recorder_->addMeasurement(*m);
    }

    TestPage::Answer getRrData(const std::string& subfolder, VariantList requests, const std::string& gap) {
        // The order is serial number, subfolder, requests, gap. The gap travels as text, which
        // lets the tests send values that are not numbers.
        return page_->run("getRrData", {"HW1234", subfolder, std::move(requests), gap});
    }

    std::shared_ptr<hw2sim::Recorder> recorder_;
    // The measurements are kept beside the recorder because their expected beats and axes are what
    // the answers are compared with.
    hw2sim::Measurement a_;
    hw2sim::Measurement b_;
    hw2sim::Measurement wide_;
};

std::vector<int> concat(std::vector<int> first, std::size_t zeros, const std::vector<int>& second) {
    // first is taken by value, so the caller's vector stays as it was while the zeros and the
    // second part are appended.
    first.insert(first.end(), zeros, 0);
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Each turn takes the text up to the next CR LF and continues two characters after it. Text
    // after the last CR LF is not returned; it leaves from short of the end and fails the check
    // below. Empty text gives no lines and passes.
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        out.push_back(text.substr(from, end - from));
    EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
    return out;
}

} // namespace

TEST_F(RrData, TwoMeasurementsJoinedAcrossAGapWithFiles) {
    const std::vector<std::uint16_t> beatsA = nonZeroBeats(a_);
    const std::vector<std::uint16_t> beatsB = nonZeroBeats(b_);
    const std::int64_t durationA = sum(beatsA);
    const std::int64_t gap = 3000;
    // B starts 3000 ms after A's last beat, so the gap is inside the 5000 ms the page allows.
    const std::int64_t startB = kStart + durationA + gap;

    // The page lists them in reverse order.
    const TestPage::Answer answer =
        getRrData("export", {measurementRequest(8, startB), measurementRequest(7, kStart)}, "5000");
    ASSERT_TRUE(answer.success);
    const std::string folder = dataFolder("export");
    EXPECT_EQ(answer.map().at("exportFilePath"), variant(folder));
    const VariantList& elements = answer.map().at("elements").asList();
    // One element for two requests shows that they were sorted by start before joining; in the
    // order given, 7 would start before the end of 8 and the pair would stay apart.
    ASSERT_EQ(elements.size(), 1u);
    const VariantMap& element = elements[0].asMap();

    std::vector<std::uint16_t> rr = beatsA;
    // 3000 fits in one 16-bit RR value, so a single filler bridges the gap.
    rr.push_back(static_cast<std::uint16_t>(gap));
    rr.insert(rr.end(), beatsB.begin(), beatsB.end());
    EXPECT_EQ(decodeRr(element.at("ibiData")), rr);
    EXPECT_EQ(element.at("startTime"), variant(std::to_string(kStart)));
    // Times and durations reach the page as decimal text, while accSampling and accGScale are
    // numbers.
    EXPECT_EQ(element.at("duration"), variant(std::to_string(durationA + gap + sum(beatsB))));
    EXPECT_EQ(element.at("accDataIs16bit"), variant("false"));
    EXPECT_EQ(element.at("accSampling"), variant(0.02));
    EXPECT_EQ(element.at("accGScale"), variant(0));

    // Zero samples fill the whole seconds the samples do not cover.
    const std::int64_t wholeSeconds = sum(beatsB) / 1000 + durationA / 1000 + gap / 1000;
    const std::int64_t samples = static_cast<std::int64_t>(a_.expected.axes.size() + b_.expected.axes.size());
    // Each duration was cut to whole seconds on its own before adding, so 61900, 42800 and 3000 ms
    // would count as 61 + 42 + 3 = 106 s, not 107. Times 50 samples a second, less those present,
    // leaves the zeros. When the samples already cover the time the difference is negative and is
    // raised to 0, as the cast to an unsigned size would otherwise make it huge.
    const std::size_t fill = static_cast<std::size_t>(std::max<std::int64_t>(0, wholeSeconds * 50 - samples));
    const char* keys[] = {"acc8BitXData", "acc8BitYData", "acc8BitZData"};
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(keys[which]);
        EXPECT_EQ(decodeAxis8(element.at(keys[which])), concat(axis(a_, which), fill, axis(b_, which)));
    }
    // Only the keys of the record's own sample width may appear in the element.
    EXPECT_FALSE(element.count("acc16BitXData"));

    EXPECT_EQ(filesIn(folder),
              (std::vector<std::string>{"05_03_2014_09_07_02.csv.zip", "05_03_2014_09_07_02.sdf"}));
    const std::vector<std::string> sdf = lines(readFile(folder + "/05_03_2014_09_07_02.sdf").value_or(""));
    // Five header lines come before the points, followed by one line per RR value including the
    // filler.
    ASSERT_EQ(sdf.size(), 5 + rr.size());
    EXPECT_EQ(std::vector<std::string>(sdf.begin(), sdf.begin() + 5),
              (std::vector<std::string>{"[HEADER]", "NOTES=", "STARTTIME=05.03.2014 09:07.02", "[POINTS]",
                                        "[CUSTOM1]"}));
    // Index 5 is A's first beat, so the line after A's last beat holds the gap.
    EXPECT_EQ(sdf[5 + beatsA.size()], "3000");
    const auto zip = readZip(folder + "/05_03_2014_09_07_02.csv.zip");
    ASSERT_TRUE(zip && zip->count("05_03_2014_09_07_02.csv"));
    const std::vector<std::string> csv = lines(zip->at("05_03_2014_09_07_02.csv"));
    // The CSV also has five lines before its data, then one line per sample, with the zeros
    // between A and B.
    ASSERT_EQ(csv.size(), 5 + a_.expected.axes.size() + fill + b_.expected.axes.size());
    EXPECT_EQ(csv[0], "STARTTIME;05.03.2014 09:07.02");
    EXPECT_EQ(csv[2], "SAMPLING;50.00Hz");
    EXPECT_EQ(csv[3], "SAMPLESIZE;8bit");
    // The first column is the sample's time in ms, its index times 20, so the first zero sample
    // continues A's clock without a jump.
    EXPECT_EQ(csv[5 + a_.expected.axes.size()], std::to_string(a_.expected.axes.size() * 20) + ";0;0;0");
}

TEST_F(RrData, WithoutMergingEveryMeasurementInStartOrder) {
    // The three unusable texts count as 0, and 0 switches joining off, so all four must give the
    // same answer.
    for (const char* gap : {"0", "abc", "1.5", ""}) {
        SCOPED_TRACE(gap);
        const TestPage::Answer answer =
            getRrData("",
                      {measurementRequest(9, kStart + 7200000), measurementRequest(7, kStart),
                       measurementRequest(8, kStart + 100000)},
                      gap);
        ASSERT_TRUE(answer.success);
        EXPECT_EQ(answer.map().at("exportFilePath"), variant(""));
        const VariantList& elements = answer.map().at("elements").asList();
        // The requests go in as 9, 7, 8 and must come back by start time as 7, 8, 9.
        ASSERT_EQ(elements.size(), 3u);
        EXPECT_EQ(decodeRr(elements[0].asMap().at("ibiData")), nonZeroBeats(a_));
        EXPECT_EQ(decodeRr(elements[1].asMap().at("ibiData")), nonZeroBeats(b_));
        const VariantMap& wide = elements[2].asMap();
        EXPECT_EQ(wide.at("startTime"), variant(std::to_string(kStart + 7200000)));
        EXPECT_EQ(wide.at("accDataIs16bit"), variant("true"));
        // 10000 us is 0.01 s, so a measurement's own interval is reported, not a fixed one.
        EXPECT_EQ(wide.at("accSampling"), variant(0.01));
        EXPECT_EQ(decodeAxis16(wide.at("acc16BitXData")), axis(wide_, 0));
        EXPECT_EQ(decodeAxis16(wide.at("acc16BitYData")), axis(wide_, 1));
        EXPECT_EQ(decodeAxis16(wide.at("acc16BitZData")), axis(wide_, 2));
        EXPECT_FALSE(wide.count("acc8BitXData"));
    }
    EXPECT_EQ(filesIn(dataFolder("")), std::vector<std::string>{"hw2_log"}) << "no subfolder, no copies";
}

TEST_F(RrData, RequestsThatReadNothing) {
    struct Case {
        const char* name;
        VariantList requests;
        std::string gap;
        bool success;
        bool recorderTouched;
    } cases[] = {
        {"negative gap", {measurementRequest(7, kStart)}, "-1", true, false},
        {"no measurement asked for", {}, "0", true, false},
        {"gap over a day", {measurementRequest(7, kStart)}, "86400001", false, false},
        {"a guid the recorder does not list",
         {measurementRequest(7, kStart), measurementRequest(99, kStart)},
         "0",
         false,
         true},
        {"an element without startTime", {VariantMap{{"guid", 7}}}, "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Traffic from the previous case is cleared, so recorderTouched speaks for this request
        // only.
        recorder_->clearReceived();
        const TestPage::Answer answer = getRrData("export", c.requests, c.gap);
        EXPECT_EQ(answer.success, c.success);
        // The value is an empty map on success and on failure alike, so a page can tell them apart
        // only by the success flag. One unknown guid among known ones fails the whole request,
        // with no partial result.
        EXPECT_EQ(answer.value, variant(VariantMap{}));
        // A negative gap, an empty list, a gap 1 ms over a day and a malformed element are all
        // settled before anything is sent. An unlisted guid is noticed only after talking to the
        // recorder.
        EXPECT_EQ(!recorder_->received().empty(), c.recorderTouched);
    }
    EXPECT_TRUE(filesIn(dataFolder("export")).empty());
    EXPECT_EQ(recorder_->measurements().size(), 3u);
}

TEST_F(RrData, AMeasurementWithoutBeats) {
    hw2sim::StreamBuilder stream;
    // Two zero beats are dropped as no RR values, so the stream has records yet yields an empty
    // series.
    stream.beat(0, 0).beat(0, 0);
    hw2sim::Measurement silent;
    silent.id = 20;
    silent.records = stream.bytes();
    silent.expected = stream.expected();
    recorder_->addMeasurement(silent);
    const TestPage::Answer answer = getRrData("", {measurementRequest(20, kStart)}, "0");
    ASSERT_TRUE(answer.success);
    const VariantMap& element = answer.map().at("elements").asList().at(0).asMap();
    EXPECT_EQ(element.at("duration"), variant("0"));
    // The series is still present and decodes to nothing, whereas the axis keys are left out
    // altogether.
    EXPECT_EQ(decodeRr(element.at("ibiData")), std::vector<std::uint16_t>{});
    EXPECT_FALSE(element.count("acc8BitXData"));
}

TEST_F(RrData, UnsafeExportFoldersWriteNothing) {
    for (const std::string subfolder : {"..", "../escape", "a/b", "/tmp/plugin-escape", ".", "..\\up"}) {
        SCOPED_TRACE(subfolder);
        const TestPage::Answer answer = getRrData(subfolder, {measurementRequest(7, kStart)}, "0");
        // A refused folder name only suppresses the copies: the measurement is still read and
        // returned, with an empty exportFilePath.
        ASSERT_TRUE(answer.success);
        EXPECT_EQ(answer.map().at("exportFilePath"), variant(""));
        EXPECT_EQ(answer.map().at("elements").asList().size(), 1u);
    }
    library_->shutdown();
    // The complete file list is compared, so a copy written to any other folder under the test's
    // root would show up too. The absolute path lies outside that root and is checked separately.
    EXPECT_EQ(allFiles(),
              std::vector<std::string>{"data/Havelmoor Files/Zeredira Plugin/hw2_log/hw2_log.txt"});
    EXPECT_FALSE(std::filesystem::exists("/tmp/plugin-escape"));
}

TEST_F(RrData, ARecorderUnpluggedMidReadKeepsEverything) {
    hw2sim::Faults unplug;
    // The stream stops after one block, so part of the measurement has already arrived when the
    // read fails. That part must reach neither the page nor the disk.
    unplug.cutStreamAfterBlocks = 1;
    recorder_->setFaults(unplug);
    const TestPage::Answer answer = getRrData("export", {measurementRequest(7, kStart)}, "0");
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.value, variant(VariantMap{}));
    EXPECT_TRUE(filesIn(dataFolder("export")).empty());
    // All three measurements must still be on the recorder, so the read can be tried again.
    EXPECT_EQ(recorder_->measurements().size(), 3u);
}

TEST_F(RrData, SameSecondStartsKeepBothCopies) {
    const TestPage::Answer answer =
        getRrData("export", {measurementRequest(7, kStart), measurementRequest(8, kStart + 400)}, "0");
    // File names carry the start only to the second, so starts 400 ms apart ask for the same name.
    // The gap of "0" keeps the two from being joined.
    ASSERT_TRUE(answer.success);
    EXPECT_EQ(filesIn(dataFolder("export")),
              (std::vector<std::string>{"05_03_2014_09_07_02.csv.zip", "05_03_2014_09_07_02.sdf",
                                        "05_03_2014_09_07_02_2.csv.zip", "05_03_2014_09_07_02_2.sdf"}));
    // The earlier start keeps the plain name, the later one takes "_2".
    const auto plain = readFile(dataFolder("export") + "/05_03_2014_09_07_02.sdf").value_or("");
    // The number of lines tells the copies apart, as 7 was planned with 90 beats and 8 with 60.
    EXPECT_EQ(lines(plain).size(), 5 + nonZeroBeats(a_).size());
    const auto second = readFile(dataFolder("export") + "/05_03_2014_09_07_02_2.sdf").value_or("");
    EXPECT_EQ(lines(second).size(), 5 + nonZeroBeats(b_).size());
}
