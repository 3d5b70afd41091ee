/*
 * Turns driver calls into maps and lists for the page, and page maps back into driver records.
 * getStatusMap, getSettingsMap and setSettings fill a zeroed record, take a driver result other
 * than 1 as failure and leave the conversion to DeviceMaps. getDeviceInformationMap chains the
 * three reads, while syncAndClearAll walks the serials from getSerialNumbers and normalises each
 * one back into a driver id.
 */
#include "Plugin/DeviceOperations.h"

#include "HW2Driver/HW2Driver.h"
#include "Plugin/DeviceId.h"
#include "Plugin/MeasurementList.h"

#include <chrono>
#include <cstring>
#include <vector>

using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace plugin {
namespace {

std::string nowUtcMilliseconds() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Integer division drops the remaining microseconds: 1700000000123456 becomes "1700000000123".
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() / 1000);
}

} // namespace

bool getSerialNumbers(VariantList& serials) {
    std::vector<char> slots((HW2_MAX_DEVICES + 1) * HW2_SERIAL_ENTRY_BYTES, '\0');
    const int count = HW2_getDeviceSerialNumbers(slots.data());
    // The cap keeps the index inside `slots` whatever count the driver returns; a zero or negative
    // count adds nothing.
    for (int i = 0; i < count && i < HW2_MAX_DEVICES; ++i) {
        const char* slot = &slots[static_cast<std::size_t>(i) * HW2_SERIAL_ENTRY_BYTES];
        // strnlen stops at the slot's end, so an entry without a NUL does not run into the next
        // one. A slot for which pageSerialFromSlot gives nothing is skipped.
        if (auto serial = pageSerialFromSlot(std::string(slot, strnlen(slot, HW2_SERIAL_ENTRY_BYTES))))
            serials.push_back(std::move(*serial));
    }
    return true;
}

bool getStatusMap(const std::string& driverId, VariantMap& map) {
    HW2_DeviceStatus status{};
    if (HW2_getDeviceStatusEx(driverId.c_str(), &status) != 1)
        return false;
    if (statusSerial(status).find("HW") == std::string::npos)
        return false;
    try {
        // The firmware keys are put last, so a failure here leaves the earlier ones in `map`, and
        // getDeviceInformationMap still hands them on.
        putStatus(status, map);
    } catch (const FirmwareNotDecimal&) {
        return false;
    }
    return true;
}

bool getSettingsMap(const std::string& driverId, VariantMap& map) {
    HW2_DeviceSettings settings{};
    if (HW2_getDeviceSettingsEx(driverId.c_str(), &settings) != 1)
        return false;
    map = settingsToMap(settings);
    return true;
}

bool setSettings(const std::string& driverId, const SettingsMap& page) {
    HW2_DeviceSettings settings{};
    // The driver takes a whole record, so without this read the fields the page left out would be
    // written as zeros.
    if (HW2_getDeviceSettingsEx(driverId.c_str(), &settings) != 1)
        return false;
    applySettingsMap(page, settings);
    return HW2_setDeviceSettingsEx(driverId.c_str(), &settings) == 1;
}

bool getMeasurementHeaders(const std::string& driverId, VariantList& headers) {
    MeasurementList list(driverId);
    for (int i = 0; i < list.count(); ++i)
        headers.push_back(measurementHeaderMap(list[i]));
    // The headers are already pushed when release decides the result, so false can come with a
    // filled list.
    return list.release();
}

void getDeviceInformationMap(const std::string& driverId, VariantMap& info) {
    VariantMap status;
    VariantMap settings;
    VariantList headers;
    // The first failure skips the later reads and leaves their results empty; what was read before
    // it is still reported.
    const bool read = getStatusMap(driverId, status) && getSettingsMap(driverId, settings) &&
                      getMeasurementHeaders(driverId, headers);
    info["readingSuccess"] = read ? "true" : "false";
    info["deviceSettings"] = std::move(settings);
    info["deviceStatus"] = std::move(status);
    info["logHeaders"] = std::move(headers);
    info["readTime"] = nowUtcMilliseconds();
}

bool syncAndClearAll(const TimeMap& time, VariantMap& result) {
    HW2_DeviceTime clock{};
    if (!timeMapToDeviceTime(time, clock))
        return false;
    const PackedDeviceTime packed = packDeviceTime(clock);
    VariantList serials;
    getSerialNumbers(serials);
    VariantList succeeded;
    VariantList failed;
    for (const auto& serial : serials) {
        const std::string driverId = normalizeDeviceId(serial.asText());
        // The erase runs only after the clock was set, so a recorder that refuses the time keeps
        // its measurements. One that fails at the erase is listed as failed with its clock already
        // changed.
        const bool done = HW2_setDeviceTimeEx(driverId.c_str(), packed.low, packed.high) == 1 &&
                          HW2_deleteAllMeasurementsEx(driverId.c_str()) == 1;
        (done ? succeeded : failed).push_back(serial);
    }
    result["succeedDevices"] = std::move(succeeded);
    result["failedDevices"] = std::move(failed);
    return true;
}

} // namespace plugin
