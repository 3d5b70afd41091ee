#include "recorders/HartwatchDevice.h"

#include "platform/vcl/ProgramEnd.h"

#include <vector>

HartwatchDevice::HartwatchDevice(HmoorApi& api, Sleeper& sleeper) : api_(api), sleeper_(sleeper) {}

int HartwatchDevice::withRetries(const std::function<int()>& call) {
    int result = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        result = call();
        if (result == 0)
            return 0;
        sleeper_.sleepMs(retryPauseMs);
    }
    return result;
}

int HartwatchDevice::getDeviceCount() {
    int count = 0;
    api_.getDeviceCount(&count);
    return count;
}

// The driver's discovery has made the first recorder current; selecting list position 1 keeps
// it so, whatever other serial bridges were found before it.
bool HartwatchDevice::findDevice() {
    return getDeviceCount() >= 1 && api_.selectDevice_Index(1) == 0;
}

bool HartwatchDevice::readSettings(HartwatchSettings& settings) {
    DeviceSettingsBlock block{};
    if (withRetries([&] { return api_.getDeviceSettings(&block); }) != 0)
        return false;
    return settingsFromBlock(block, settings);
}

bool HartwatchDevice::writeSettings(const HartwatchSettings& settings) {
    const DeviceSettingsBlock block = blockFromSettings(settings);
    return withRetries([&] { return api_.setDeviceSettings(&block); }) == 0;
}

bool HartwatchDevice::readLog(HartwatchLog& log) {
    if (log.index < 1)
        return false;
    MeasurementInfoBlock info{};
    if (withRetries([&] { return api_.getMeasurementInfo(log.index, &info); }) != 0)
        return false;
    log.noEnd = info.noEnd == 1;
    log.start = logStartFromInfo(info);
    log.durationMs = 0;
    log.rr->clear();
    if (info.dataLength > 1) {
        // The driver writes the whole data length; an odd last byte is room, not a value.
        const auto length = std::size_t(info.dataLength);
        std::vector<std::uint8_t> data(length + length % 2);
        void* buffer = data.data();
        if (withRetries([&] { return api_.getMeasurementData(log.index, &buffer); }) != 0)
            return false;
        log.rr->reserve(length / 2);
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            const auto value = std::uint16_t(data[i] | (data[i + 1] << 8));
            if (value == 0)
                continue;
            log.rr->push_back(value);
            log.durationMs += value;
        }
    }
    log.hasData = !log.rr->empty();
    return true;
}

// Once the program's end was requested the recorder stays as it is.
bool HartwatchDevice::removeMeasurements() {
    return !vcl::programEndRequested() && api_.removeMeasurements() == 0;
}
