// The driver calls over the real HW2Driver and hmoordrv libraries and simulated recorders.
#include "FakeHmoorApi.h"
#include "testsupport/SimulatedRecorders.h"
#include "recorders/HartwatchDevice.h"
#include "recorders/NewHartwatchDevice.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(NewHartwatchDeviceOverDriverTest, StatusListSettingsAndClock) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW1234ABCDEF", {1001, 1002});
    NewHartwatchDevice device;

    ASSERT_EQ(device.getDeviceCount(), 1);
    NewHartwatchInfo info;
    ASSERT_TRUE(device.getDeviceStatus(0, info));
    EXPECT_EQ(info.serial, "HW1234ABCDEF");
    EXPECT_EQ(info.firmwareMajor, 1);
    EXPECT_EQ(info.firmwareMinor, 25);
    EXPECT_EQ(device.getMeasurementCount(0), 2);

    std::vector<NewHartwatchLog> logs;
    ASSERT_TRUE(device.getMeasurementList(0, logs));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].id, 1001u);
    // The two recordings differ in sample width, so both values of the flag are seen.
    EXPECT_TRUE(logs[0].is14Bit);
    EXPECT_FALSE(logs[1].is14Bit);
    // The expected value comes from the conversion function, so no rounded decimal has to be
    // written here for an exact comparison.
    EXPECT_EQ(logs[0].accInterval, accIntervalSeconds(20000));

    NewHartwatchSettings settings;
    ASSERT_TRUE(device.getSettings(0, settings));
    settings.deviceName = "Runner";
    settings.ledBrightnessNight = 15;
    ASSERT_TRUE(device.setSettings(0, settings));
    // A fresh object is filled, so the values checked come back from the recorder and not from the
    // copy just edited.
    NewHartwatchSettings again;
    ASSERT_TRUE(device.getSettings(0, again));
    EXPECT_EQ(again.deviceName, "Runner");
    EXPECT_EQ(again.ledBrightnessNight, 15);

    ASSERT_TRUE(device.setDeviceTime(0, TDateTime::encode(2014, 3, 5, 9, 7, 2)));
    // The clock is taken from the simulator itself, not read back through the device. 5 March 2014
    // is a Wednesday and gives wday 3, where dayOfWeek, with 1 for Sunday, would give 4.
    const HW2_DeviceTime clock = sim.simulator.recorder("HW1234ABCDEF")->clock();
    EXPECT_EQ(clockToDateTime(clock), TDateTime::encode(2014, 3, 5, 9, 7, 2));
    EXPECT_EQ(clock.wday, 3);
    EXPECT_TRUE(device.setDefaultSettings(0));
}

// Position 0 alone does not identify a recorder: another one can take its place between reading
// and erasing. The serial passed to deleteAllMeasurements ties the erase to the recorder that was
// read.
TEST(NewHartwatchDeviceOverDriverTest, SwappedRecorderIsNotErased) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW00000000AA", {1001});
    NewHartwatchDevice device;
    NewHartwatchInfo read;
    ASSERT_TRUE(device.getDeviceStatus(0, read));

    sim.simulator.removeRecorder("HW00000000AA");
    auto other = sim.addRecorder("HW00000000BB", {2001, 2002});
    EXPECT_FALSE(device.deleteAllMeasurements(0, read.serial));
    EXPECT_EQ(other->measurements().size(), 2u);

    // With the serial read anew the same call succeeds, so the refusal above came from the
    // mismatch.
    NewHartwatchInfo present;
    ASSERT_TRUE(device.getDeviceStatus(0, present));
    EXPECT_TRUE(device.deleteAllMeasurements(0, present.serial));
    EXPECT_TRUE(other->measurements().empty());
}

TEST(NewHartwatchDeviceOverDriverTest, NoRecorder) {
    SimulatedHw2Recorders sim;
    NewHartwatchDevice device;
    EXPECT_EQ(device.getDeviceCount(), 0);
    // -1 marks the failure; 0 would look like a recorder without recordings.
    EXPECT_EQ(device.getMeasurementCount(0), -1);
    NewHartwatchInfo info;
    EXPECT_FALSE(device.getDeviceStatus(0, info));
    EXPECT_FALSE(device.setDeviceTime(0, TDateTime::encode(2014, 3, 5)));
}

TEST(HartwatchDeviceOverDriverTest, FindReadWriteAndErase) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    RecordingSleeper sleeper;
    HartwatchDevice device(hmoorDriver(), sleeper);

    ASSERT_TRUE(device.findDevice());
    HartwatchSettings settings;
    ASSERT_TRUE(device.readSettings(settings));
    EXPECT_EQ(settings.serial, "HV004711");
    EXPECT_EQ(settings.timeZoneText, "+0200");
    EXPECT_EQ(settings.logCount, 2);
    EXPECT_EQ(settings.clock, TDateTime::encode(2014, 3, 2, 9, 5, 3));

    HartwatchLog log;
    // Logs are numbered from 1. The two intervals of this one, 800 and 790 ms, add up to the
    // duration of 1590 checked below.
    log.index = 1;
    ASSERT_TRUE(device.readLog(log));
    EXPECT_THAT(*log.rr, ElementsAre(800, 790));
    EXPECT_EQ(log.durationMs, 1590);
    EXPECT_EQ(log.start, TDateTime::encode(2014, 3, 5, 9, 2, 0));

    settings.shutdownMinutes = 45;
    settings.userName = "Someone Else";
    ASSERT_TRUE(device.writeSettings(settings));
    // The simulator keeps whole numbers under one-character keys; the shutdown time arrives under
    // '9'.
    EXPECT_EQ(sim.recorder.state().integers.at('9'), 45);
    EXPECT_EQ(sim.recorder.state().userName, "Someone Else");

    ASSERT_TRUE(device.removeMeasurements());
    EXPECT_TRUE(sim.recorder.state().measurements.empty());
    // No pause means that no read or write had to be repeated.
    EXPECT_TRUE(sleeper.pauses.empty());
}

TEST(HartwatchDeviceOverDriverTest, NoRecorder) {
    // Removes a value that the environment may have set, so that it cannot influence what is found
    // here.
    unsetenv("HMOORDRV_PORTS");
    HartwatchDevice device;
    EXPECT_EQ(device.getDeviceCount(), 0);
    EXPECT_FALSE(device.findDevice());
}

} // namespace
