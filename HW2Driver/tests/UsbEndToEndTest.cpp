// The built shared library over the real libusb, against simulated recorders on an emulated USB
// bus: what it reads is what the same recorders give over the simulator's socket, positions follow
// the order the recorders were plugged in, a serial selects its recorder only whole, a recorder
// whose serial cannot be read keeps its position with an empty serial, and one found gone while it
// is listed is left out.
#include "UsbFixture.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Everything the driver reads from the recorders it lists, by position and by serial.
struct Reading {
    std::vector<std::string> serials;
    std::vector<std::string> statusBytes;   // by position, raw records
    std::vector<std::string> settingsBytes; // by serial, raw records
    std::vector<std::vector<uint32_t>> measurementIds;
    std::vector<std::vector<uint16_t>> beats; // every download, by serial
    std::vector<std::vector<std::array<int16_t, 3>>> samples;

    bool operator==(const Reading&) const = default;
};

class UsbEndToEndTest : public UsbFixture {
protected:
    Reading readEverything() {
        Reading reading;
        reading.serials = listedSerials();
        for (size_t index = 0; index < reading.serials.size(); ++index) {
            const char* serial = reading.serials[index].c_str();
            HW2_DeviceStatus status{};
            EXPECT_EQ(driver.HW2_getDeviceStatus(static_cast<int>(index), &status), 1) << index;
            reading.statusBytes.push_back(bytesOf(status));
            HW2_DeviceSettings settings{};
            EXPECT_EQ(driver.HW2_getDeviceSettingsEx(serial, &settings), 1) << serial;
            reading.settingsBytes.push_back(bytesOf(settings));
            HW2_MeasurementInfo* infos = nullptr;
            const int count = driver.HW2_getMeasurementInfosEx(serial, &infos);
            std::vector<uint32_t> ids;
            for (int i = 0; i < count; ++i) {
                ids.push_back(infos[i].guid);
            }
            driver.HW2_freeMeasurementInfos(&infos);
            for (uint32_t id : ids) {
                HW2_MeasurementData data{};
                EXPECT_EQ(driver.HW2_getMeasurementDataEx(serial, static_cast<int>(id), &data), 1) << id;
                int beatCount = 0;
                const uint16_t* beats = hw2BeatIntervals(&data, &beatCount);
                reading.beats.emplace_back(beats, beats + beatCount);
                auto& samples = reading.samples.emplace_back();
                for (int i = 0; i < data.accCount; ++i) {
                    samples.push_back({data.accSamples[i].x, data.accSamples[i].y, data.accSamples[i].z});
                }
                driver.HW2_freeMeasurementData(&data);
            }
            reading.measurementIds.push_back(ids);
        }
        return reading;
    }

    // What the simulated recorders hold, in the order they were plugged in.
    Reading held() {
        Reading reading;
        for (const auto& recorder : simulator.recorders()) {
            for (const auto& m : recorder->measurements()) {
                reading.beats.push_back(m.expected.beats);
                reading.samples.push_back(m.expected.axes);
            }
        }
        return reading;
    }
};

} // namespace

TEST_F(UsbEndToEndTest, ReadsWhatTheSocketReadsFromTheSameRecorders) {
    hw2sim::RecordingPlan plan;
    plan.beats = 300;
    plan.driftPpm = 300;
    plan.shape = hw2sim::RecordingShape::Irregular;
    auto first = plugIn("HW1234ABCDEF");
    first->addMeasurement(hw2sim::makeMeasurement(101, plan));
    plan.fourteenBit = true;
    plan.sampleIntervalUs = 10000;
    first->addMeasurement(hw2sim::makeMeasurement(102, plan));
    auto second = plugIn("HW5678GHIJKL");
    plan.withSamples = false;
    second->addMeasurement(hw2sim::makeMeasurement(201, plan));
    hw2sim::StatusFields status;
    status.batteryLevel = 55;
    second->setStatus(status);
    ASSERT_TRUE(listsExactly({"hw1234abcdef", "hw5678ghijkl"}));

    const Reading overUsb = readEverything();
    testsupport::TemporaryFolder folder;
    ASSERT_TRUE(simulator.start(folder.path() + "/recorders.sock"));
    Reading overSocket;
    {
        testsupport::EnvScope socket("HW2_SIMULATOR_SOCKET", simulator.socketPath());
        overSocket = readEverything();
    }
    EXPECT_EQ(overUsb, overSocket);
    EXPECT_EQ(overUsb.beats, held().beats);
    EXPECT_EQ(overUsb.samples, held().samples);
    EXPECT_EQ(overUsb.measurementIds, (std::vector<std::vector<uint32_t>>{{101, 102}, {201}}));
    HW2_DeviceStatus read{};
    std::memcpy(&read, overUsb.statusBytes[1].data(), sizeof read);
    EXPECT_EQ(std::string(read.deviceSerial, 12), "HW5678GHIJKL");
    EXPECT_EQ(read.batteryLevel, 55);

    // Writes reach the recorder the serial names, and erasing empties it.
    const HW2_DeviceTime clock{25, 28, 2, 23, 5, 59, 58};
    int parts[2] = {0, 0};
    std::memcpy(parts, &clock, sizeof clock);
    ASSERT_EQ(driver.HW2_setDeviceTimeEx("hw5678ghijkl", parts[0], parts[1]), 1);
    EXPECT_EQ(second->clock().min, 58);
    EXPECT_EQ(driver.HW2_deleteAllMeasurementsEx("hw5678ghijkl"), 1);
    EXPECT_TRUE(second->measurements().empty());
    EXPECT_EQ(first->measurements().size(), 2u);
}

TEST_F(UsbEndToEndTest, ADayDownloadsAsOverTheSocket) {
    hw2sim::RecordingPlan plan;
    plan.beats = 108000; // a day at 800 ms
    plan.sampleIntervalUs = 640000;
    plan.shape = hw2sim::RecordingShape::Irregular;
    plan.seed = 7;
    auto recorder = plugIn("HW0000DAY001");
    recorder->addMeasurement(hw2sim::makeMeasurement(9, plan));
    ASSERT_TRUE(listsExactly({"hw0000day001"}));

    const Reading overUsb = readEverything();
    testsupport::TemporaryFolder folder;
    ASSERT_TRUE(simulator.start(folder.path() + "/recorders.sock"));
    testsupport::EnvScope socket("HW2_SIMULATOR_SOCKET", simulator.socketPath());
    const Reading overSocket = readEverything();
    ASSERT_EQ(overUsb.beats.size(), 1u);
    EXPECT_EQ(overUsb.beats, overSocket.beats);
    EXPECT_EQ(overUsb.samples, overSocket.samples);
    EXPECT_EQ(overUsb.beats, held().beats);
    EXPECT_EQ(overUsb.samples.front().size(), recorder->measurements().front().expected.axes.size());
}

// Positions follow the order in which recorders were plugged in (their device addresses), whatever
// order libusb keeps them in, and stay from one call to the next; a recorder plugged in later comes
// after those already there.
TEST_F(UsbEndToEndTest, PositionsFollowThePluggingOrderAndStay) {
    for (const char* id : {"HW0000000001", "HW0000000002", "HW0000000003"}) {
        plugIn(id);
    }
    ASSERT_TRUE(listsExactly({"hw0000000001", "hw0000000002", "hw0000000003"}));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(listedSerials(),
                  (std::vector<std::string>{"hw0000000001", "hw0000000002", "hw0000000003"}));
        for (int index = 0; index < 3; ++index) {
            HW2_DeviceStatus status{};
            ASSERT_EQ(driver.HW2_getDeviceStatus(index, &status), 1);
            EXPECT_EQ(std::string(status.deviceSerial, 12), "HW000000000" + std::to_string(index + 1));
        }
    }
    usb.unplug("HW0000000002");
    plugIn("HW0000000004");
    ASSERT_TRUE(listsExactly({"hw0000000001", "hw0000000003", "hw0000000004"}));
    plugIn("HW0000000002");
    ASSERT_TRUE(listsExactly({"hw0000000001", "hw0000000003", "hw0000000004", "hw0000000002"}));
}

// Twelve recorders whose device addresses change their number of digits (as 9 and 10) are all
// listed, in the order of their addresses as numbers, and each is read at its position.
TEST_F(UsbEndToEndTest, TwelveRecordersAcrossAddressDigitWidths) {
    int widthStep = 10;
    while (widthStep <= usb.nextAddress()) {
        widthStep *= 10;
    }
    usb.skipAddressesTo(widthStep - 6);
    const int first = usb.nextAddress();
    std::vector<std::string> serials;
    for (int i = 1; i <= 12; ++i) {
        char id[13];
        std::snprintf(id, sizeof id, "HW00000000%02d", i);
        plugIn(id);
        serials.push_back("hw00000000" + std::string(id + 10));
    }
    ASSERT_LT(std::to_string(first).size(), std::to_string(usb.nextAddress() - 1).size());
    ASSERT_TRUE(listsExactly(serials));
    EXPECT_EQ(driver.HW2_getDeviceCount(), 12);
    for (int index = 0; index < 12; ++index) {
        HW2_DeviceStatus status{};
        ASSERT_EQ(driver.HW2_getDeviceStatus(index, &status), 1) << index;
        EXPECT_EQ(std::string(status.deviceSerial, 12), "HW" + serials[static_cast<size_t>(index)].substr(2));
    }
}

// A serial selects the recorder whose whole serial it is, with case, over at most 13 bytes: never
// one whose serial merely begins the same, nor one whose serial begins it.
TEST_F(UsbEndToEndTest, ASerialSelectsItsRecorderOnlyWhole) {
    for (const char* id : {"HW1234", "HW1234ABCDEF", "HW1234ABCDEG"}) {
        plugIn(id);
    }
    ASSERT_TRUE(listsExactly({"hw1234", "hw1234abcdef", "hw1234abcdeg"}));
    const struct {
        const char* serial;
        const char* reads; // the recorder read, or none
    } rows[] = {
        {"hw1234", "HW1234"},
        {"hw1234abcdef", "HW1234ABCDEF"},
        {"hw1234abcdeg", "HW1234ABCDEG"},
        {"hw1234abcde", nullptr},
        {"hw1234a", nullptr},
        {"hw123", nullptr},
        {"hw1234abcdefg", nullptr},
        {"HW1234ABCDEF", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serial);
        HW2_DeviceStatus status{};
        const int result = driver.HW2_getDeviceStatusEx(row.serial, &status);
        if (row.reads) {
            ASSERT_EQ(result, 1);
            EXPECT_EQ(std::string(status.deviceSerial, strnlen(status.deviceSerial, 12)), row.reads);
        } else {
            EXPECT_EQ(result, 0);
        }
    }
}

// The serial comes from sysfs, else from the recorder's string descriptor. When neither gives it,
// the recorder is listed with an empty serial at its place, so the others keep their positions, and
// it is still reached by its position.
TEST_F(UsbEndToEndTest, ARecorderWhoseSerialCannotBeReadKeepsItsPosition) {
    plugIn("HW00000SYSFS");
    plugIn("HW0000000DSC", testsupport::SerialSource::DescriptorOnly);
    plugIn("HW0000000NOS", testsupport::SerialSource::DescriptorOnly);
    testsupport::UsbFaults unreadableSerial;
    unreadableSerial.stallControl = true;
    usb.setFaults("HW0000000NOS", unreadableSerial);
    plugIn("HW000000LAST");
    ASSERT_TRUE(listsExactly({"hw00000sysfs", "hw0000000dsc", "", "hw000000last"}));
    EXPECT_EQ(driver.HW2_getDeviceCount(), 4);
    const std::vector<std::string> ids = {"HW00000SYSFS", "HW0000000DSC", "HW0000000NOS", "HW000000LAST"};
    for (size_t index = 0; index < ids.size(); ++index) {
        HW2_DeviceStatus status{};
        ASSERT_EQ(driver.HW2_getDeviceStatus(static_cast<int>(index), &status), 1) << index;
        EXPECT_EQ(std::string(status.deviceSerial, 12), ids[index]);
    }
    HW2_DeviceStatus status{};
    ASSERT_EQ(driver.HW2_getDeviceStatusEx("hw0000000dsc", &status), 1);
    EXPECT_EQ(std::string(status.deviceSerial, 12), "HW0000000DSC");
    // The handles opened to read the serials are closed, also when the reading failed.
    const size_t descriptors = openDescriptors();
    EXPECT_EQ(listedSerials().size(), 4u);
    EXPECT_TRUE(descriptorsBackTo(descriptors)) << "every handle closed";
}

// A recorder unplugged while the driver lists it (the kernel has dropped it, libusb has not yet
// heard; its node gone, or still there with the device answering that it is gone) is not
// connected: it is left out, the others keep their order, and it is not opened. When the bus
// announces it, nothing changes. (No descriptors are checked: umockdev's preload library leaks a
// socket for each failed open of a gone node.)
TEST_F(UsbEndToEndTest, ARecorderGoneWhileListedIsLeftOut) {
    for (const auto node : {testsupport::VanishedNode::Removed, testsupport::VanishedNode::Left}) {
        SCOPED_TRACE(node == testsupport::VanishedNode::Removed ? "node removed" : "node left");
        for (const char* id : {"HW0000000001", "HW0000000002", "HW0000000003"}) {
            plugIn(id);
        }
        ASSERT_TRUE(listsExactly({"hw0000000001", "hw0000000002", "hw0000000003"}));
        usb.vanishUnannounced("HW0000000002", node);
        EXPECT_EQ(listedSerials(), (std::vector<std::string>{"hw0000000001", "hw0000000003"}));
        EXPECT_EQ(driver.HW2_getDeviceCount(), 2);
        HW2_DeviceStatus status{};
        EXPECT_EQ(driver.HW2_getDeviceStatusEx("hw0000000002", &status), 0);
        ASSERT_EQ(driver.HW2_getDeviceStatus(1, &status), 1);
        EXPECT_EQ(std::string(status.deviceSerial, 12), "HW0000000003");
        usb.unplug("HW0000000002");
        EXPECT_TRUE(listsExactly({"hw0000000001", "hw0000000003"}));
        usb.unplugAll();
        ASSERT_TRUE(listsExactly({}));
    }
}
