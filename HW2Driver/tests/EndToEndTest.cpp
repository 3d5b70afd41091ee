// The built shared library, loaded with dlopen, against a simulator process's socket with two
// recorders: the whole road of both callers, by index and by serial.
#include "DriverLibrary.h"
#include "SimulatorFixture.h"
#include "testsupport/Waiting.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sets up two recorders with different contents and status, so that a call reaching the wrong one
// shows in its result. The first is index 0, the second index 1.
class EndToEndTest : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        first = simulator.addRecorder("HW1234ABCDEF");
        second = simulator.addRecorder("HW5678GHIJKL");
        // The plan is reused and its fields carry over: 101 has 120 beats with drift, 102 adds
        // 14-bit samples at 10000 microseconds, and 201 keeps those settings but has 50 beats and
        // no samples.
        hw2sim::RecordingPlan plan;
        plan.beats = 120;
        plan.driftPpm = 300;
        first->addMeasurement(hw2sim::makeMeasurement(101, plan));
        plan.fourteenBit = true;
        plan.sampleIntervalUs = 10000;
        first->addMeasurement(hw2sim::makeMeasurement(102, plan));
        plan.beats = 50;
        plan.withSamples = false;
        second->addMeasurement(hw2sim::makeMeasurement(201, plan));
        hw2sim::StatusFields status;
        status.batteryLevel = 55;
        status.freeMemory = 512;
        second->setStatus(status);
    }

    // Checks a download against what the simulated recorder holds.
    void expectDownloaded(const HW2_MeasurementData& data, const hw2sim::Measurement& held) {
        int beatCount = 0;
        const uint16_t* beats = hw2BeatIntervals(&data, &beatCount);
        EXPECT_EQ(std::vector<uint16_t>(beats, beats + beatCount), held.expected.beats);
        EXPECT_EQ(data.rrCount, 0);
        // An ASSERT in a helper leaves only the helper, not the test; it stands here so that the
        // loop below never reads past the downloaded samples.
        ASSERT_EQ(static_cast<size_t>(data.accCount), held.expected.axes.size());
        int32_t lastTime = 0;
        for (size_t i = 0; i < held.expected.axes.size(); ++i) {
            const HW2_AccSample& s = data.accSamples[i];
            EXPECT_EQ((std::array<int16_t, 3>{s.x, s.y, s.z}), held.expected.axes[i]) << i;
            // Clock drift in the plan means the times are not exact multiples of the interval, so
            // they are only required to rise strictly, starting above 0.
            EXPECT_GT(s.time, lastTime) << i;
            lastTime = s.time;
        }
    }

    // Constructed with the fixture, so the library is loaded before SetUp runs and unloaded only
    // after TearDown.
    DriverLibrary driver;
    std::shared_ptr<hw2sim::Recorder> first, second;
};

} // namespace

// Follows one long session, and its order counts: the log is read at the end and must open with
// the lines of the first device calls.
TEST_F(EndToEndTest, BothCallersRoads) {
    EXPECT_EQ(driver.HW2_interfaceInit(0), 1);
    // The buffer for collecting the log further down has the same size, because collecting is not
    // told how much room there is.
    driver.HW2_setLogLevel(4, 262144);

    // Count and serials.
    ASSERT_EQ(driver.HW2_getDeviceCount(), 2);
    char serials[2 * HW2_SERIAL_ENTRY_BYTES];
    ASSERT_EQ(driver.HW2_getDeviceSerialNumbers(serials), 2);
    EXPECT_STREQ(serials, "hw1234abcdef");
    EXPECT_STREQ(serials + HW2_SERIAL_ENTRY_BYTES, "hw5678ghijkl");

    // Status by index and by serial.
    HW2_DeviceStatus status{};
    ASSERT_EQ(driver.HW2_getDeviceStatus(0, &status), 1);
    EXPECT_EQ(std::string(status.deviceSerial, 12), "HW1234ABCDEF");
    EXPECT_EQ(status.batteryLevel, 80);
    EXPECT_EQ(status.freeMemoryPercentage, 75);
    EXPECT_EQ(status.firmwareMajor, 0x01);
    EXPECT_EQ(status.firmwareMinor, 0x25);
    EXPECT_EQ(status.deviceTime.mday, first->clock().mday);
    ASSERT_EQ(driver.HW2_getDeviceStatusEx("hw5678ghijkl", &status), 1);
    EXPECT_EQ(status.batteryLevel, 55);
    EXPECT_EQ(status.freeMemoryPercentage, 25);

    // Settings: read, change some fields, write; every other byte of the block stays.
    HW2_DeviceSettings settings{};
    ASSERT_EQ(driver.HW2_getDeviceSettingsEx("hw5678ghijkl", &settings), 1);
    EXPECT_STREQ(settings.deviceId, "HW2 recorder");
    // Taken before the write, so the expected block is the old one with just the changed fields
    // replaced.
    const auto before = second->settings();
    // Cleared first because the new name is shorter than the old one, whose tail would otherwise
    // stay behind the NUL.
    std::memset(settings.deviceId, 0, sizeof settings.deviceId);
    std::strcpy(settings.deviceId, "Anna K");
    settings.timeZone = -3;
    settings.accelerometerAccuracy = 2;
    ASSERT_EQ(driver.HW2_setDeviceSettingsEx("hw5678ghijkl", &settings), 1);
    auto expected = before;
    // In the block the name fills the 32 bytes from offset 16 and the time zone is the byte before
    // them. As a signed byte, -3 is 256 - 3 = 253, or 0xFD.
    std::memset(&expected[16], 0, 32);
    std::memcpy(&expected[16], "Anna K", 6);
    expected[15] = 0xFD;
    expected[59] = 2;
    EXPECT_EQ(second->settings(), expected);
    HW2_DeviceSettings reread{};
    ASSERT_EQ(driver.HW2_getDeviceSettings(1, &reread), 1);
    EXPECT_EQ(0, std::memcmp(&reread, &settings, sizeof settings));
    // Writing to the second recorder must leave the first one alone.
    EXPECT_EQ(first->settings(), hw2sim::Recorder::defaultSettings());

    // Clock, packed into two integers.
    const HW2_DeviceTime clock{25, 28, 2, 23, 5, 59, 58};
    int parts[2] = {0, 0};
    std::memcpy(parts, &clock, sizeof clock);
    // The top byte of the second integer belongs to no field, so it is set to 0x7F here to show
    // that the driver ignores it.
    ASSERT_EQ(driver.HW2_setDeviceTime(0, parts[0], parts[1] | 0x7F000000), 1);
    const HW2_DeviceTime kept = first->clock();
    EXPECT_EQ(0, std::memcmp(&clock, &kept, sizeof clock));
    EXPECT_EQ(driver.HW2_setDeviceTimeEx("hw5678ghijkl", parts[0], parts[1]), 1);
    // The minute is the last of the seven fields, hence 58 and not the 59 before it.
    EXPECT_EQ(second->clock().min, 58);

    // List and download.
    HW2_MeasurementInfo* infos = nullptr;
    // The return value is the number of entries, and the list belongs to the caller until it is
    // freed.
    ASSERT_EQ(driver.HW2_getMeasurementInfos(0, &infos), 2);
    EXPECT_EQ(infos[0].guid, 101u);
    EXPECT_EQ(infos[0].sampleWidth, 8);
    EXPECT_EQ(infos[0].accSampleIntervalUs, 20000u);
    EXPECT_EQ(infos[1].guid, 102u);
    EXPECT_EQ(infos[1].sampleWidth, 14);
    EXPECT_EQ(infos[1].accSampleIntervalUs, 10000u);
    // The free functions leave the caller's pointer and record as they were.
    const HW2_MeasurementInfo* const listed = infos;
    EXPECT_EQ(driver.HW2_freeMeasurementInfos(&infos), 1);
    EXPECT_EQ(infos, listed);

    for (const auto& held : first->measurements()) {
        HW2_MeasurementData data{};
        ASSERT_EQ(driver.HW2_getMeasurementData(0, static_cast<int>(held.id), &data), 1);
        expectDownloaded(data, held);
        // Keeps a copy, pointers included, to show that freeing does not clear the record. Its
        // pointers are then stale and must be neither followed nor freed again.
        const HW2_MeasurementData downloaded = data;
        EXPECT_EQ(driver.HW2_freeMeasurementData(&data), 1);
        EXPECT_EQ(std::memcmp(&data, &downloaded, sizeof data), 0);
    }
    HW2_MeasurementData data{};
    ASSERT_EQ(driver.HW2_getMeasurementDataEx("hw5678ghijkl", 201, &data), 1);
    expectDownloaded(data, second->measurements().front());
    driver.HW2_freeMeasurementData(&data);

    // Erase, by index and by serial: the lists are then empty but real.
    EXPECT_EQ(driver.HW2_deleteAllMeasurements(0), 1);
    EXPECT_EQ(driver.HW2_deleteAllMeasurementsEx("hw5678ghijkl"), 1);
    for (int index : {0, 1}) {
        // An empty list returns 0 as a failed call does, but comes with a non-null pointer that
        // still has to be freed.
        ASSERT_EQ(driver.HW2_getMeasurementInfos(index, &infos), 0);
        ASSERT_NE(infos, nullptr);
        EXPECT_EQ(driver.HW2_freeMeasurementInfos(&infos), 1);
    }
    EXPECT_EQ(driver.HW2_setDefaultSettingsEx("hw5678ghijkl"), 1);
    EXPECT_EQ(second->settings(), hw2sim::Recorder::defaultSettings());

    // The log the plug-in collects.
    std::vector<char> log(262144, 0);
    const int bytes = driver.HW2_getDriverLogs(log.data());
    std::vector<std::string> lines;
    // Each step moves past the line just added and its NUL, so the body must add a line before the
    // step is taken.
    for (int at = 0; at < bytes; at += static_cast<int>(lines.back().size()) + 1) {
        lines.emplace_back(log.data() + at);
    }
    // A status call logs two lines, the way the device was opened and then its serial, even when
    // it was opened by index. Counting and listing serials come earlier in the test but leave no
    // line ahead of these.
    const std::vector<std::string> opening = {"open device by index (0)", "get status (hw1234abcdef)",
                                              "open device by serial (hw5678ghijkl)",
                                              "get status (hw5678ghijkl)"};
    ASSERT_GE(lines.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), opening);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "get measurement dev=hw5678ghijkl guid=201"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "delete all measurements (hw1234abcdef)"), lines.end());
    // Leaving the interface removes the log, so the next collect gives 0 bytes.
    EXPECT_EQ(driver.HW2_interfaceExit(0), 0);
    EXPECT_EQ(driver.HW2_getDriverLogs(log.data()), 0);
}

TEST_F(EndToEndTest, OneMeasurementDeletedByIdAndTheRestStays) {
    EXPECT_EQ(driver.HW2_deleteMeasurementEx("hw1234abcdef", 101), 1);
    // The first delete went by serial and this one by index to the same recorder, so the id is no
    // longer there.
    EXPECT_EQ(driver.HW2_deleteMeasurement(0, 101), 0) << "gone already";
    HW2_MeasurementInfo* infos = nullptr;
    ASSERT_EQ(driver.HW2_getMeasurementInfosEx("hw1234abcdef", &infos), 1);
    EXPECT_EQ(infos[0].guid, 102u);
    driver.HW2_freeMeasurementInfos(&infos);
    EXPECT_EQ(driver.HW2_formatDeviceEx("hw1234abcdef"), 1);
    EXPECT_TRUE(first->measurements().empty());
    EXPECT_EQ(driver.HW2_rebootDeviceEx("hw1234abcdef", 1), 1);
    EXPECT_EQ(driver.HW2_rebootDevice(1, 1), 1);
    // A reboot call can return before the recorder has counted it, so the total is awaited first.
    // The separate checks then rule out one recorder having rebooted twice.
    EXPECT_TRUE(testsupport::waitUntil([&] { return first->reboots() + second->reboots() == 2; }));
    EXPECT_EQ(first->reboots(), 1);
    EXPECT_EQ(second->reboots(), 1);
}
