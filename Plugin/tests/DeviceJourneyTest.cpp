// A page's journey with the recorders: count, serials, list, status, settings and headers, then
// the clock, the settings, defaults and erasing; and the preparation of three recorders at once.
// The simulated recorders' own state is the judge.
#include "Plugin/tests/harness/PageValues.h"
#include "Plugin/tests/harness/PluginFixture.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace pluginharness;
using pluginkit::variant;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace {

class PageJourney : public PluginFixture {};

// Wall clock time in the unit of the page's readTime, milliseconds since 1970, so the two can be
// compared directly.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The settings map of the simulator's factory settings.
const VariantMap kFactorySettings{{"deviceId", "HW2 recorder"},
                                  {"timeZone", 2},
                                  {"nightMode", "true"},
                                  {"nightModeStart", 22},
                                  {"nightModeEnd", 6},
                                  {"battAlarmLevel", 20},
                                  {"memAlarmLevel", 10},
                                  {"battAlarm", "true"},
                                  {"memAlarm", "false"},
                                  {"ledBrightnessNormal", 80},
                                  {"ledBrightnessDimmed", 20},
                                  {"accelerometerEnabled", "true"},
                                  {"accelerometerSamplingFrequency", 4},
                                  {"accelerometerGscale", 2},
                                  {"accelerometerAccuracy", "8bit"}};

} // namespace

// The steps build on each other: the defaults are restored after the settings were changed, and
// the measurements added at the start stay until clearDevice. Moving a step can leave a later
// check with nothing to prove.
TEST_F(PageJourney, OneRecorderFromCountToErasing) {
    auto recorder = addRecorder("HW1234");
    hw2sim::Measurement first = hw2sim::makeMeasurement(7, {});
    first.start = {24, 1, 1, 8, 1, 0, 0};
    // The fields run year since 2000, day, month, hour, weekday, second, minute. This is Monday 1
    // January 2024, 09:15:30, the end time expected in the header below.
    first.end = {24, 1, 1, 9, 1, 30, 15};
    recorder->addMeasurement(first);
    recorder->addMeasurement(hw2sim::makeMeasurement(8, {}));

    EXPECT_EQ(page_->run("getDeviceCount", {}).value, variant(VariantMap{{"deviceCount", 1}}));
    EXPECT_EQ(page_->run("getDeviceSerialNumbers", {}).value,
              variant(VariantMap{{"serialNumbers", VariantList{"HW1234"}}}));

    // The two clock readings enclose the call, so readTime can be checked against a range without
    // knowing its exact value.
    const std::int64_t before = nowMs();
    const TestPage::Answer list = page_->run("getDeviceList", {});
    const std::int64_t after = nowMs();
    ASSERT_TRUE(list.success);
    ASSERT_EQ(list.list().size(), 1u);
    const VariantMap& info = list.list()[0].asMap();
    EXPECT_EQ(info.at("readingSuccess"), variant("true"));
    EXPECT_EQ(info.at("deviceSettings"), variant(kFactorySettings));
    // The status keeps the serial with its padding, HW1234XXXXXX, while getDeviceSerialNumbers
    // gives HW1234 for the same recorder.
    EXPECT_EQ(info.at("deviceStatus"), variant(VariantMap{{"deviceTime", pageTime(2024, 3, 15, 10, 30, 0, 5)},
                                                          {"deviceSerial", "HW1234XXXXXX"},
                                                          {"usageSeconds", "36000"},
                                                          {"lifetimeMeasurements", 12},
                                                          {"freeMemoryPercentage", 75},
                                                          {"batteryLevel", 80},
                                                          {"firmwareMinor", 25},
                                                          {"firmwareMajor", 1}}));
    const VariantList& headers = info.at("logHeaders").asList();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], variant(VariantMap{{"guid", 7},
                                             {"startTime", pageTime(2024, 1, 1, 8, 0, 0, 1)},
                                             {"endTime", pageTime(2024, 1, 1, 9, 15, 30, 1)}}));
    EXPECT_EQ(headers[1].asMap().at("guid"), variant(8));
    // readTime reaches the page as text. Its 13 digits do not fit a 32-bit int, hence the 64-bit
    // conversion.
    const std::int64_t readTime = variant(info.at("readTime")).convert_cast<std::int64_t>();
    EXPECT_GE(readTime, before);
    EXPECT_LE(readTime, after);

    // Two readings at once: both answer.
    const auto one = page_->call("getDeviceInformation", {"HW1234"});
    // Lower case names the same recorder. Both calls are started before either answer is awaited,
    // so they can compete for it.
    const auto two = page_->call("getDeviceInformation", {"hw1234"});
    EXPECT_EQ(page_->await(one).map().at("readingSuccess"), variant("true"));
    EXPECT_EQ(page_->await(two).map().at("readingSuccess"), variant("true"));

    const VariantMap time = pageTime(2014, 3, 5, 9, 7, 2, 3);
    EXPECT_EQ(page_->run("setDeviceTime", {"HW1234", time}).value, variant(VariantMap{}));
    EXPECT_TRUE(sameClock(recorder->clock(), recorderTime(time)));

    // The values mix numbers, a bool and a text such as "-3", and all three kinds must be
    // understood. The g scale 3 is the one value that is not accepted, and it must not spoil the
    // rest of the map.
    const VariantMap settings{{"battAlarmLevel", 55},     {"ledBrightnessNormal", 50},
                              {"nightMode", false},       {"deviceId", "Runner 7"},
                              {"accelerometerGscale", 3}, {"accelerometerAccuracy", "14bit"},
                              {"timeZone", "-3"}};
    const TestPage::Answer set = page_->run("setDeviceSettings", {"HW1234", settings});
    EXPECT_TRUE(set.success);
    EXPECT_EQ(set.value, variant(VariantMap{}));
    // The expected block starts from the factory bytes and changes those that belong to accepted
    // settings. As whole blocks are compared, a stray write to another byte fails the test too.
    hw2sim::SettingsBlock expected = hw2sim::Recorder::defaultSettings();
    expected[10] = 55;
    // The page's single normal brightness is stored three times in the block.
    expected[4] = expected[6] = expected[8] = 50;
    expected[3] = 0;
    // The zone is a signed byte: -3 is stored as 253.
    expected[15] = static_cast<std::uint8_t>(-3);
    // The name field has 32 bytes and is cleared first. Copied straight over "HW2 recorder", the
    // eight characters of "Runner 7" would leave "rder" behind them.
    std::fill(expected.begin() + 16, expected.begin() + 48, 0);
    std::copy_n("Runner 7", 8, expected.begin() + 16);
    // The accuracy is stored as a code, and 2 stands for "14bit".
    expected[59] = 2;
    EXPECT_EQ(recorder->settings(), expected) << "the g scale 3 is ignored, all else as the page set it";

    EXPECT_TRUE(page_->run("restoreDefaultSettings", {"HW1234"}).success);
    EXPECT_EQ(recorder->settings(), hw2sim::Recorder::defaultSettings());

    EXPECT_TRUE(page_->run("clearDevice", {"HW1234"}).success);
    EXPECT_TRUE(recorder->measurements().empty());
    EXPECT_TRUE(page_->run("writeLog", {}).success);
}

TEST_F(PageJourney, ThreeRecordersPreparedAtOnce) {
    std::vector<std::shared_ptr<hw2sim::Recorder>> recorders;
    for (const char* serial : {"HW0001", "HW0002", "HW0003"}) {
        recorders.push_back(addRecorder(serial));
        recorders.back()->addMeasurement(hw2sim::makeMeasurement(1, {}));
    }
    // The middle recorder refuses the clock command, so success on the third shows that one
    // failure does not end the run for those after it.
    hw2sim::Faults refuseClock;
    refuseClock.refuse = {'d'};
    recorders[1]->setFaults(refuseClock);

    const VariantMap time = pageTime(2014, 3, 5, 9, 7, 2, 3);
    const TestPage::Answer answer = page_->run("syncAndClearAllDevices", {time});
    ASSERT_TRUE(answer.success);
    // Lists compare in order, so the serials must come in the order the recorders were added,
    // however the work was shared out.
    EXPECT_EQ(answer.value, variant(VariantMap{{"succeedDevices", VariantList{"HW0001", "HW0003"}},
                                               {"failedDevices", VariantList{"HW0002"}}}));
    for (std::size_t i : {0u, 2u}) {
        EXPECT_TRUE(sameClock(recorders[i]->clock(), recorderTime(time))) << i;
        EXPECT_TRUE(recorders[i]->measurements().empty()) << i;
    }
    EXPECT_EQ(recorders[1]->measurements().size(), 1u) << "a recorder that refused its clock is not erased";

    // A time map that does not convert touches no recorder.
    for (auto& recorder : recorders)
        recorder->clearReceived();
    // Hour 24 is one past the last valid hour. The packets received so far were dropped above, so
    // an empty list below means that this call sent nothing at all, not even a read.
    VariantMap bad = time;
    bad["hour"] = 24;
    const TestPage::Answer refused = page_->run("syncAndClearAllDevices", {bad});
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.value, variant(VariantMap{}));
    for (auto& recorder : recorders)
        EXPECT_TRUE(recorder->received().empty());
}

// Having no recorder is no failure: the calls succeed with a zero or empty lists. The preparation
// still answers with both of its keys, so a page can read the two lists without a special case.
TEST_F(PageJourney, NoRecorderConnected) {
    EXPECT_EQ(page_->run("getDeviceCount", {}).value, variant(VariantMap{{"deviceCount", 0}}));
    EXPECT_EQ(page_->run("getDeviceSerialNumbers", {}).value,
              variant(VariantMap{{"serialNumbers", VariantList{}}}));
    const TestPage::Answer list = page_->run("getDeviceList", {});
    EXPECT_TRUE(list.success);
    EXPECT_EQ(list.value, variant(VariantList{}));
    const TestPage::Answer sync = page_->run("syncAndClearAllDevices", {pageTime(2014, 3, 5, 9, 7, 2, 3)});
    EXPECT_TRUE(sync.success);
    EXPECT_EQ(sync.value,
              variant(VariantMap{{"succeedDevices", VariantList{}}, {"failedDevices", VariantList{}}}));
}

TEST_F(PageJourney, ManyCallsAtOnceAllAnswer) {
    addRecorder("HW0001");
    addRecorder("HW0002");
    std::vector<TestPage::CallPtr> calls;
    // Odd numbers go to HW0001 and even ones to HW0002, ten calls for each. All twenty are started
    // before the first answer is awaited, so calls for the same recorder overlap and none may get
    // lost or fail because of another.
    for (int i = 0; i < 20; ++i)
        calls.push_back(page_->call("getDeviceInformation", {i % 2 ? "HW0001" : "HW0002"}));
    for (const auto& call : calls) {
        const TestPage::Answer answer = page_->await(call);
        EXPECT_TRUE(answer.success);
        EXPECT_EQ(answer.map().at("readingSuccess"), variant("true"));
    }
}
