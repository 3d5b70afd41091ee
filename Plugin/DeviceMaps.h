#pragma once

#include "HW2Driver/HW2Driver.h"
#include "platform/pluginkit/Variant.h"

#include <map>
#include <stdexcept>
#include <string>

// The page's maps for the driver's fixed records, both ways, with the page's range rules.
namespace plugin {

using TimeMap = std::map<std::string, int>;
using SettingsMap = std::map<std::string, std::string>;

// All seven keys (sec, min, hour, mday, mon, year, wday) present and in range: 0-59, 0-59, 0-23,
// 1-31, 1-12, 2000-2255 (the record keeps year - 2000 in a byte), 0-6. The day is not checked
// against the month. False, and `time` untouched, otherwise.
bool timeMapToDeviceTime(const TimeMap& map, HW2_DeviceTime& time);
pluginkit::VariantMap deviceTimeToTimeMap(const HW2_DeviceTime& time);

// The clock as the driver takes it: bytes 0-3 in `low` (byte 0 lowest), bytes 4-6 in `high`.
struct PackedDeviceTime {
    int low;
    int high;
};
PackedDeviceTime packDeviceTime(const HW2_DeviceTime& time);

// Fifteen keys from the record: texts, numbers, "true"/"false", "8bit"/"14bit".
pluginkit::VariantMap settingsToMap(const HW2_DeviceSettings& settings);
// Each key present with an accepted value replaces its field; absent keys and values outside
// the accepted set leave the field as it was. Numbers read as atoi reads them.
void applySettingsMap(const SettingsMap& map, HW2_DeviceSettings& settings);

// A firmware byte that is not binary-coded decimal.
class FirmwareNotDecimal : public std::runtime_error {
public:
    FirmwareNotDecimal() : std::runtime_error("firmware version is not decimal") {}
};
// Puts deviceTime, deviceSerial, usageSeconds, lifetimeMeasurements, freeMemoryPercentage,
// batteryLevel, firmwareMinor and firmwareMajor in that order. Raises FirmwareNotDecimal at a
// firmware byte with a hexadecimal digit a-f, keeping the keys already put.
void putStatus(const HW2_DeviceStatus& status, pluginkit::VariantMap& map);
// The serial field as text: up to the first NUL, at most 12 characters.
std::string statusSerial(const HW2_DeviceStatus& status);

// guid, startTime, endTime of one listed measurement.
pluginkit::VariantMap measurementHeaderMap(const HW2_MeasurementInfo& info);

// Leading white space, an optional sign and the digits that follow, as C's atoi reads a number;
// 0 without digits. Saturates instead of overflowing.
int atoiValue(const std::string& text);

} // namespace plugin
