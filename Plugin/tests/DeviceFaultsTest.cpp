// Bad input and failing recorders in the device operations: the error callback with an empty
// map, and the recorder untouched.
#include "Plugin/tests/harness/PageValues.h"
#include "Plugin/tests/harness/PluginFixture.h"

#include <gtest/gtest.h>

using namespace pluginharness;
using pluginkit::variant;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace {

class DeviceFaults : public PluginFixture {};

// The arguments run year, month, day, hour, minute, second, weekday: Wednesday 5 March 2014,
// 09:07:02.
const VariantMap kTime = pageTime(2014, 3, 5, 9, 7, 2, 3);

// The map is taken by value here and in with(), so the shared kTime stays intact and calls can be
// nested.
VariantMap without(VariantMap map, const char* key) {
    map.erase(key);
    return map;
}

VariantMap with(VariantMap map, const char* key, int value) {
    map[key] = value;
    return map;
}

// The first byte of a packet is its command. Looking for it shows whether a request went out at
// all, which the page's answer cannot tell.
bool touchedWith(const hw2sim::Recorder& recorder, std::uint8_t command) {
    for (const auto& packet : recorder.received()) {
        if (packet[0] == command)
            return true;
    }
    return false;
}

} // namespace

TEST_F(DeviceFaults, TimeMapsOutOfRangeLeaveTheClock) {
    auto recorder = addRecorder("HW1234");
    const HW2_DeviceTime clock = recorder->clock();
    // A row spoils one key of a valid time, by a value just outside its range or by leaving the
    // key out, so a failing row points at one range check.
    struct Case {
        const char* name;
        VariantMap time;
    } cases[] = {
        {"hour 24", with(kTime, "hour", 24)}, {"sec 60", with(kTime, "sec", 60)},
        {"mon 0", with(kTime, "mon", 0)},     {"year 1999", with(kTime, "year", 1999)},
        {"wday 7", with(kTime, "wday", 7)},   {"no min", without(kTime, "min")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestPage::Answer answer = page_->run("setDeviceTime", {"HW1234", c.time});
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.value, variant(VariantMap{}));
    }
    EXPECT_TRUE(sameClock(recorder->clock(), clock));
    // An unchanged clock alone could also mean that the recorder turned the write down. With no
    // 'd' packet, the command that sets the clock, the map must have been refused before anything
    // was sent.
    EXPECT_FALSE(touchedWith(*recorder, 'd'));
    // The day is not compared with the month.
    EXPECT_TRUE(page_->run("setDeviceTime", {"HW1234", with(with(kTime, "mon", 2), "mday", 31)}).success);
}

TEST_F(DeviceFaults, UnknownRecorder) {
    // One recorder is connected, so the calls fail because the serial does not match and not
    // because there is nothing to search.
    addRecorder("HW1234");
    struct Case {
        const char* member;
        VariantList args;
    } cases[] = {
        {"clearDevice", {"HW9999"}},
        {"setDeviceTime", {"HW9999", kTime}},
        {"setDeviceSettings", {"HW9999", VariantMap{}}},
        {"restoreDefaultSettings", {"HW9999"}},
        {"getRrData", {"HW9999", "", VariantList{measurementRequest(7, 1394010422000)}, "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const TestPage::Answer answer = page_->run(c.member, c.args);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.value, variant(VariantMap{}));
    }
    // Unlike the calls above, this one succeeds for an unknown serial. The failure is told by the
    // text "false" in readingSuccess, and the other keys are still there with empty values, so a
    // page can read them without testing for them.
    const TestPage::Answer info = page_->run("getDeviceInformation", {"HW9999"});
    EXPECT_TRUE(info.success);
    EXPECT_EQ(info.map().at("readingSuccess"), variant("false"));
    EXPECT_EQ(info.map().at("deviceStatus"), variant(VariantMap{}));
    EXPECT_EQ(info.map().at("deviceSettings"), variant(VariantMap{}));
    EXPECT_EQ(info.map().at("logHeaders"), variant(VariantList{}));
    EXPECT_TRUE(info.map().at("readTime").is(pluginkit::VariantKind::Text));
}

TEST_F(DeviceFaults, ReadingStopsAtTheFirstFailure) {
    auto badFirmware = addRecorder("HW0001");
    hw2sim::StatusFields status = badFirmware->status();
    // The version byte is read as two decimal digits, and A is none. 0x19 would pass as 19.
    status.firmwareMinor = 0x1A;
    badFirmware->setStatus(status);
    simulator.addRecorder("AB1234XXXXXX"); // listed, but no HW in its serial
    auto noSettings = addRecorder("HW0003");
    hw2sim::Faults refuseSettings;
    // 'h' asks for the settings, so the status can still be read from this recorder.
    refuseSettings.refuse = {'h'};
    noSettings->setFaults(refuseSettings);

    const TestPage::Answer list = page_->run("getDeviceList", {});
    ASSERT_TRUE(list.success);
    ASSERT_EQ(list.list().size(), 3u);
    // The rows follow the order in which the recorders were added, because the loop pairs them by
    // index. A full status has 8 keys; without the two firmware keys 6 remain.
    struct Case {
        const char* name;
        std::size_t statusKeys;
    } cases[] = {{"firmware 0x1A: the status stops after the battery level", 6},
                 {"serial without HW: no status", 0},
                 {"settings refused: status only", 8}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const VariantMap& info = list.list()[i].asMap();
        EXPECT_EQ(info.at("readingSuccess"), variant("false"));
        EXPECT_EQ(info.at("deviceStatus").asMap().size(), cases[i].statusKeys);
        EXPECT_EQ(info.at("deviceSettings"), variant(VariantMap{}));
        EXPECT_EQ(info.at("logHeaders"), variant(VariantList{}));
    }
    EXPECT_FALSE(list.list()[0].asMap().at("deviceStatus").asMap().count("firmwareMinor"));
}

TEST_F(DeviceFaults, SettingsThatCannotBeReadAreNotWritten) {
    auto recorder = addRecorder("HW1234");
    // A settings write starts from the block the recorder holds now. When that cannot be read, no
    // 'j' packet with a new block may go out.
    hw2sim::Faults refuse;
    refuse.refuse = {'h'};
    recorder->setFaults(refuse);
    EXPECT_FALSE(page_->run("setDeviceSettings", {"HW1234", VariantMap{{"battAlarmLevel", 50}}}).success);
    EXPECT_FALSE(touchedWith(*recorder, 'j'));
    EXPECT_EQ(recorder->settings(), hw2sim::Recorder::defaultSettings());

    // The new list no longer holds 'h', so reading is allowed again and it is the writing commands
    // that are refused.
    refuse.refuse = {'j', 'k', 'I'};
    recorder->setFaults(refuse);
    recorder->addMeasurement(hw2sim::makeMeasurement(1, {}));
    EXPECT_FALSE(page_->run("setDeviceSettings", {"HW1234", VariantMap{{"battAlarmLevel", 50}}}).success);
    EXPECT_FALSE(page_->run("restoreDefaultSettings", {"HW1234"}).success);
    EXPECT_FALSE(page_->run("clearDevice", {"HW1234"}).success);
    EXPECT_EQ(recorder->measurements().size(), 1u);
}

TEST_F(DeviceFaults, SerialSlotsThePageNeverSees) {
    // The count covers all three slots while the serial list leaves out two of them, so a page
    // cannot take the count for the length of the list.
    simulator.addRecorder("HW1");          // three characters
    simulator.addRecorder("XXXXXXXXXXXX"); // all padding
    simulator.addRecorder("HW2X1234XXXX"); // an inner x stays
    EXPECT_EQ(page_->run("getDeviceCount", {}).value, variant(VariantMap{{"deviceCount", 3}}));
    EXPECT_EQ(page_->run("getDeviceSerialNumbers", {}).value,
              variant(VariantMap{{"serialNumbers", VariantList{"HW2X1234"}}}));
}
