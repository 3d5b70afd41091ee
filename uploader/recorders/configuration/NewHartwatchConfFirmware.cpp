#include "recorders/configuration/NewHartwatchConfFirmware.h"

#include "platform/vcl/ProgramEnd.h"

namespace hw2conf {

namespace {

constexpr int currentMajor = 1;
constexpr int currentMinor = 25;

} // namespace

bool firmwareNeedsUpgrade(int major, int minor) {
    return major < currentMajor || (major == currentMajor && minor < currentMinor);
}

bool isUpgradeNeeded(NewHartwatchDevice& device, const std::function<void()>& beforeEach) {
    const int count = device.getDeviceCount();
    for (int index = 0; index < count; ++index) {
        if (beforeEach)
            beforeEach();
        // The events that ran may have brought the program's end: no recorder is asked after it.
        if (vcl::programEndRequested())
            return false;
        NewHartwatchInfo info;
        if (device.getDeviceStatus(index, info) &&
            firmwareNeedsUpgrade(info.firmwareMajor, info.firmwareMinor))
            return true;
    }
    return false;
}

} // namespace hw2conf
