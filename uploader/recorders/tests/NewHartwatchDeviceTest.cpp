/*
 * Runs NewHartwatchDevice over a scripted driver and checks how driver results become return
 * values, and which refusals leave the recorder or the caller's data untouched. Each test starts
 * with two recorders, the first holding two measurements and the second none, and then changes
 * fields of the fake to provoke a failure.
 */
#include "recorders/NewHartwatchDevice.h"

#include "FakeHw2Api.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class NewHartwatchDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        api.devices = {FakeHw2Api::device("HW0000000001"), FakeHw2Api::device("HW0000000002")};
        api.devices[0].measurements = {FakeHw2Api::measurement(1001, {800}),
                                       FakeHw2Api::measurement(1002, {810})};
    }

    // Declared before device, which is built from it: members are constructed in this order.
    FakeHw2Api api;
    NewHartwatchDevice device{api};
};

TEST_F(NewHartwatchDeviceTest, CountsAndList) {
    EXPECT_EQ(device.getDeviceCount(), 2);
    EXPECT_EQ(device.getMeasurementCount(0), 2);
    // An empty list counts as 0, while a failure gives -1, so the two stay distinct.
    EXPECT_EQ(device.getMeasurementCount(1), 0);
    EXPECT_EQ(device.getMeasurementCount(5), -1); // no list: the free reports 0

    std::vector<NewHartwatchLog> logs;
    EXPECT_TRUE(device.getMeasurementList(0, logs));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].id, 1001u);
    EXPECT_EQ(logs[1].id, 1002u);
    // A failed listing leaves the two entries of the earlier call in the vector.
    EXPECT_FALSE(device.getMeasurementList(5, logs));
    EXPECT_EQ(logs.size(), 2u);

    // A list that the driver fails to release makes the whole count a failure.
    api.freeInfosResult = 0;
    EXPECT_EQ(device.getMeasurementCount(0), -1);
}

TEST_F(NewHartwatchDeviceTest, Status) {
    NewHartwatchInfo info;
    ASSERT_TRUE(device.getDeviceStatus(1, info));
    EXPECT_EQ(info.serial, "HW0000000002");
    EXPECT_EQ(info.firmwareMinor, 25);
    EXPECT_FALSE(device.getDeviceStatus(2, info));
    // The low digit of 0x1A is no decimal digit, so the whole status is refused.
    api.devices[1].status.firmwareMinor = 0x1A;
    EXPECT_FALSE(device.getDeviceStatus(1, info));
}

TEST_F(NewHartwatchDeviceTest, ClockTravelsInTwoIntegers) {
    EXPECT_TRUE(device.setDeviceTime(0, TDateTime::encode(2014, 3, 5, 9, 7, 2)));
    // Lowest byte first: 0x0E is year 14, then day 5, month 3 and hour 9; the second integer holds
    // weekday 3, second 2 and minute 7.
    ASSERT_THAT(api.devices[0].clocks, ElementsAre(std::pair<int, int>{0x0903050E, 0x00070203}));
    api.devices[0].refuseClock = true;
    EXPECT_FALSE(device.setDeviceTime(0, TDateTime::encode(2014, 3, 5)));
    EXPECT_FALSE(device.setDeviceTime(7, TDateTime::encode(2014, 3, 5)));
}

TEST_F(NewHartwatchDeviceTest, SettingsAreReadModifiedAndWritten) {
    NewHartwatchSettings settings;
    ASSERT_TRUE(device.getSettings(0, settings));
    settings.deviceName = "Runner";
    settings.ledBrightnessNormal = 70;
    ASSERT_TRUE(device.setSettings(0, settings));
    EXPECT_STREQ(api.devices[0].settings.deviceId, "Runner");
    EXPECT_EQ(api.devices[0].settings.ledBrightness3Normal, 70);
    // The second read belongs to setSettings, which changes a freshly read record so that bytes
    // without a field of their own survive.
    EXPECT_THAT(api.calls(), ElementsAre("getSettings", "getSettings", "setSettings"));
    EXPECT_FALSE(device.setSettings(9, settings));
}

TEST_F(NewHartwatchDeviceTest, EraseOnlyTheRecorderThatWasRead) {
    // Another recorder now sits at position 0.
    EXPECT_FALSE(device.deleteAllMeasurements(0, "HW0000000002"));
    // The serial is compared before the erase, so a mismatch never reaches it.
    EXPECT_EQ(api.devices[0].erasures, 0);
    EXPECT_EQ(api.devices[0].measurements.size(), 2u);
    EXPECT_FALSE(device.deleteAllMeasurements(0, ""));
    EXPECT_FALSE(device.deleteAllMeasurements(3, "HW0000000001"));

    EXPECT_TRUE(device.deleteAllMeasurements(0, "HW0000000001"));
    EXPECT_EQ(api.devices[0].erasures, 1);
    api.devices[0].refuseErase = true;
    EXPECT_FALSE(device.deleteAllMeasurements(0, "HW0000000001"));
}

TEST_F(NewHartwatchDeviceTest, Defaults) {
    EXPECT_TRUE(device.setDefaultSettings(1));
    EXPECT_FALSE(device.setDefaultSettings(4));
}

} // namespace
