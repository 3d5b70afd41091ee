/*
 * Translates between the page's key-value maps and the driver's structs. A time map is taken whole
 * or refused, while a settings map changes just the fields whose keys are present and acceptable,
 * so the caller's struct supplies the rest. Numbers in settings arrive as text and pass through
 * atoiValue before their range check.
 */
#include "Plugin/DeviceMaps.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>

using pluginkit::VariantMap;

namespace plugin {
namespace {

// A missing key and a value outside low to high, both ends included, give the same empty result.
std::optional<int> inRange(const TimeMap& map, const char* key, int low, int high) {
    const auto found = map.find(key);
    if (found == map.end() || found->second < low || found->second > high)
        return std::nullopt;
    return found->second;
}

// Only 1 counts as on; 2 or -1 reads "false".
const char* yesNo(long value) {
    return value == 1 ? "true" : "false";
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// not read past its end.
std::string boundedText(const char* field, std::size_t capacity) {
    return std::string(field, strnlen(field, capacity));
}

// Each half of the byte is one decimal digit: 0x27 gives 2 * 10 + 7 = 27, while 0x1A throws
// because its low half is 10.
int fromBcd(std::uint8_t value) {
    const int high = value >> 4;
    const int low = value & 0x0F;
    if (high > 9 || low > 9)
        throw FirmwareNotDecimal();
    return high * 10 + low;
}

// The settings map's rules: where a value applies, and which values are accepted.
std::optional<int> numberWithin(const SettingsMap& map, const char* key, int low, int high) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    // Text without leading digits counts as 0, so "abc" is accepted for a range of 0 to 23 but not
    // for 1 to 100.
    const int value = atoiValue(found->second);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

template <class Field>
void setIfWithin(const SettingsMap& map, const char* key, int low, int high, Field& field) {
    if (const auto value = numberWithin(map, key, low, high))
        field = static_cast<Field>(*value);
}

// The recorder keeps each brightness three times.
void setBrightness(const SettingsMap& map, const char* key, std::uint8_t& first, std::uint8_t& second,
                   std::uint8_t& third) {
    // All three copies change together or not at all: "40" sets each to 40, "101" leaves them as
    // they were.
    if (const auto value = numberWithin(map, key, 0, 100))
        first = second = third = static_cast<std::uint8_t>(*value);
}

// Any text but exactly "true" switches the field off, "1" and "TRUE" included; a missing key
// leaves it alone.
template <class Field> void setSwitch(const SettingsMap& map, const char* key, Field& field) {
    const auto found = map.find(key);
    if (found != map.end())
        field = found->second == "true" ? 1 : 0;
}

} // namespace

bool timeMapToDeviceTime(const TimeMap& map, HW2_DeviceTime& time) {
    const auto sec = inRange(map, "sec", 0, 59);
    const auto min = inRange(map, "min", 0, 59);
    const auto hour = inRange(map, "hour", 0, 23);
    const auto mday = inRange(map, "mday", 1, 31);
    const auto mon = inRange(map, "mon", 1, 12);
    const auto year = inRange(map, "year", 2000, 2255);
    const auto wday = inRange(map, "wday", 0, 6);
    if (!sec || !min || !hour || !mday || !mon || !year || !wday)
        return false;
    // Filled by position, so this order must follow the struct's members. The year is stored as an
    // offset in one byte: 2024 becomes 24, and 2255 becomes 255, the largest that fits.
    time = HW2_DeviceTime{static_cast<std::uint8_t>(*year - 2000), static_cast<std::uint8_t>(*mday),
                          static_cast<std::uint8_t>(*mon),         static_cast<std::uint8_t>(*hour),
                          static_cast<std::uint8_t>(*wday),        static_cast<std::uint8_t>(*sec),
                          static_cast<std::uint8_t>(*min)};
    return true;
}

VariantMap deviceTimeToTimeMap(const HW2_DeviceTime& time) {
    return VariantMap{{"sec", time.sec}, {"min", time.min},          {"hour", time.hour}, {"mday", time.mday},
                      {"mon", time.mon}, {"year", time.year + 2000}, {"wday", time.wday}};
}

PackedDeviceTime packDeviceTime(const HW2_DeviceTime& time) {
    std::uint8_t bytes[sizeof(HW2_DeviceTime)];
    std::memcpy(bytes, &time, sizeof bytes);
    // The lowest byte comes first: 24, 5, 3, 14 (year, day, month, hour) give 0x0E030518. Byte 3
    // is made unsigned before its shift, which could otherwise reach an int's sign bit. The other
    // three bytes go into high, whose top byte stays 0.
    const std::uint32_t low =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    const std::uint32_t high = bytes[4] | bytes[5] << 8 | bytes[6] << 16;
    return {static_cast<int>(low), static_cast<int>(high)};
}

VariantMap settingsToMap(const HW2_DeviceSettings& s) {
    return VariantMap{
        {"deviceId", boundedText(s.deviceId, sizeof s.deviceId)},
        {"timeZone", s.timeZone},
        {"nightMode", yesNo(s.nightMode)},
        {"nightModeStart", s.nightModeStart},
        {"nightModeEnd", s.nightModeEnd},
        {"battAlarmLevel", s.battAlarmLevel},
        {"memAlarmLevel", s.memAlarmLevel},
        {"battAlarm", yesNo(s.battAlarm)},
        {"memAlarm", yesNo(s.memAlarm)},
        {"ledBrightnessNormal", s.ledBrightnessNormal},
        {"ledBrightnessDimmed", s.ledBrightnessDimmed},
        {"accelerometerEnabled", yesNo(s.accelerometerEnabled)},
        {"accelerometerSamplingFrequency", s.accelerometerSamplingFrequency},
        {"accelerometerGscale", s.accelerometerGscale},
        {"accelerometerAccuracy", s.accelerometerAccuracy == 1 ? "8bit" : "14bit"},
    };
}

void applySettingsMap(const SettingsMap& map, HW2_DeviceSettings& s) {
    if (const auto id = map.find("deviceId"); id != map.end()) {
        // Clearing first and copying at most one byte less than the field keeps a terminator at
        // the end and leaves nothing of a longer old id behind.
        std::memset(s.deviceId, 0, sizeof s.deviceId);
        std::memcpy(s.deviceId, id->second.data(), std::min(id->second.size(), sizeof s.deviceId - 1));
    }
    setIfWithin(map, "timeZone", -13, 13, s.timeZone);
    setSwitch(map, "nightMode", s.nightMode);
    setIfWithin(map, "nightModeStart", 0, 23, s.nightModeStart);
    setIfWithin(map, "nightModeEnd", 0, 23, s.nightModeEnd);
    setIfWithin(map, "battAlarmLevel", 1, 100, s.battAlarmLevel);
    setIfWithin(map, "memAlarmLevel", 1, 100, s.memAlarmLevel);
    setSwitch(map, "battAlarm", s.battAlarm);
    setSwitch(map, "memAlarm", s.memAlarm);
    setBrightness(map, "ledBrightnessNormal", s.ledBrightnessNormal, s.ledBrightness2Normal,
                  s.ledBrightness3Normal);
    setBrightness(map, "ledBrightnessDimmed", s.ledBrightnessDimmed, s.ledBrightness2Dimmed,
                  s.ledBrightness3Dimmed);
    setSwitch(map, "accelerometerEnabled", s.accelerometerEnabled);
    setIfWithin(map, "accelerometerSamplingFrequency", 2, 7, s.accelerometerSamplingFrequency);
    if (const auto scale = map.find("accelerometerGscale"); scale != map.end()) {
        // A plain range would let 3 or 5 through; these are ignored and the old scale stays.
        const int value = atoiValue(scale->second);
        if (value == 2 || value == 4 || value == 8)
            s.accelerometerGscale = static_cast<std::uint8_t>(value);
    }
    if (const auto accuracy = map.find("accelerometerAccuracy"); accuracy != map.end())
        s.accelerometerAccuracy = accuracy->second == "8bit" ? 1 : 2;
}

std::string statusSerial(const HW2_DeviceStatus& status) {
    return boundedText(status.deviceSerial, sizeof status.deviceSerial);
}

void putStatus(const HW2_DeviceStatus& status, VariantMap& map) {
    map["deviceTime"] = deviceTimeToTimeMap(status.deviceTime);
    map["deviceSerial"] = statusSerial(status);
    map["usageSeconds"] = std::to_string(status.usageSeconds);
    map["lifetimeMeasurements"] = status.lifetimeMeasurements;
    map["freeMemoryPercentage"] = status.freeMemoryPercentage;
    map["batteryLevel"] = status.batteryLevel;
    // fromBcd may throw, so the firmware entries come last: the map then already holds all entries
    // above, and also firmwareMinor if only the major byte is not decimal.
    const int minor = fromBcd(status.firmwareMinor);
    map["firmwareMinor"] = minor;
    const int major = fromBcd(status.firmwareMajor);
    map["firmwareMajor"] = major;
}

VariantMap measurementHeaderMap(const HW2_MeasurementInfo& info) {
    return VariantMap{{"guid", info.guid},
                      {"startTime", deviceTimeToTimeMap(info.startTime)},
                      {"endTime", deviceTimeToTimeMap(info.endTime)}};
}

// Reads like atoi but clamps instead of overflowing: " -12abc" gives -12, "" and "+-5" give 0.
int atoiValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // Capping at INT_MAX + 1 on each digit keeps long inputs from overflowing long long. The extra
    // 1 is needed for "-2147483648"; without the minus sign the last clamp brings it down to
    // 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace plugin
