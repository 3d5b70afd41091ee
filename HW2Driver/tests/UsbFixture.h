#pragma once

#include "DriverLibrary.h"
#include "simulators/hw2/Simulator.h"
#include "testsupport/EmulatedUsbRecorders.h"
#include "testsupport/Waiting.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A record's bytes, to compare records whole.
template <typename Record> std::string bytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The built shared library over the real libusb, which finds simulated recorders on the emulated
// USB bus of this test process.
class UsbFixture : public ::testing::Test {
protected:
    UsbFixture() { unsetenv("HW2_SIMULATOR_SOCKET"); }
    void TearDown() override { usb.unplugAll(); }

    std::shared_ptr<hw2sim::Recorder>
    plugIn(const std::string& instanceId,
           testsupport::SerialSource serial = testsupport::SerialSource::Sysfs) {
        auto recorder = simulator.recorder(instanceId);
        if (!recorder) {
            recorder = simulator.addRecorder(instanceId);
        }
        usb.plugIn(recorder, serial);
        return recorder;
    }

    std::vector<std::string> listedSerials() {
        std::vector<char> text((HW2_MAX_DEVICES + 1) * HW2_SERIAL_ENTRY_BYTES, 0);
        const int count = driver.HW2_getDeviceSerialNumbers(text.data());
        std::vector<std::string> serials;
        for (int i = 0; i < count; ++i) {
            serials.emplace_back(text.data() + i * HW2_SERIAL_ENTRY_BYTES);
        }
        return serials;
    }

    // Until libusb has heard of the plugging and unplugging (udev events reach it on a thread of its
    // own) and the driver lists exactly these serials, in this order.
    bool listsExactly(const std::vector<std::string>& serials) {
        return testsupport::waitUntil([&] { return listedSerials() == serials; });
    }

    // The descriptors this process holds open: the driver's device handles and, on the bus's side,
    // the connections serving them.
    static size_t openDescriptors() {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    }

    // Until the process holds no more descriptors than `before`: both ends of a connection close
    // a moment apart, the bus's end on a thread of its own.
    static bool descriptorsBackTo(size_t before) {
        return testsupport::waitUntil([&] { return openDescriptors() <= before; }, std::chrono::seconds(30));
    }

    // First: the bus must exist before the driver's first call.
    testsupport::EmulatedUsbRecorders& usb = testsupport::EmulatedUsbRecorders::ofThisProcess();
    hw2sim::Simulator simulator;
    DriverLibrary driver;
};
