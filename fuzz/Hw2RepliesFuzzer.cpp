// An HW2 recorder's side of the driver's operations. The first byte chooses the operations (one
// bit each, run in bit order on the same recorder); the rest is the recorder's transfers as a
// ByteScript, consumed by the operations in turn.
#include "Operations.h"
#include "ScriptedHw2Recorder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The id that the data, delete and list operations ask for.
constexpr int measurementId = 1;

hw2::Device open(ByteScript& script) {
    return std::make_unique<hw2::OpenedDevice>(std::unique_lock<std::mutex>(), "fuzz-recorder",
                                               std::make_unique<ScriptedHw2Recorder>(script));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteScript script(data, size);
    const std::uint8_t operations = script.takeByte();
    auto chosen = [operations](int bit) { return (operations >> bit & 1) != 0; };

    if (chosen(0)) {
        HW2_DeviceStatus status{};
        hw2::getDeviceStatus(open(script), &status);
    }
    if (chosen(1)) {
        HW2_MeasurementInfo* infos = nullptr;
        hw2::getMeasurementInfos(open(script), &infos);
        hw2::freeMeasurementInfos(&infos);
    }
    if (chosen(2)) {
        HW2_MeasurementData measurement{};
        hw2::getMeasurementData(open(script), measurementId, &measurement);
        hw2::freeMeasurementData(&measurement);
    }
    HW2_DeviceSettings settings{};
    if (chosen(3))
        hw2::getDeviceSettings(open(script), &settings);
    if (chosen(4))
        hw2::setDeviceSettings(open(script), &settings);
    if (chosen(5)) {
        hw2::setDeviceTime(open(script), 0x0a0b0c18, 0x000d0e0f);
        hw2::setDefaultSettings(open(script));
    }
    if (chosen(6)) {
        hw2::deleteMeasurement(open(script), measurementId);
        hw2::deleteAllMeasurements(open(script));
    }
    if (chosen(7)) {
        hw2::formatDevice(open(script));
        hw2::rebootDevice(open(script), 1);
    }
    return 0;
}
