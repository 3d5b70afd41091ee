/*
 * Checks the conversions between the page's maps and the driver's records: times, settings,
 * status, measurement headers and numbers given as text. They are called directly, with no
 * recorder or page involved. Most cases start from a valid value, kMarch5th2014 or
 * sampleSettings(), change one thing and look at what else moved. Several of the functions fill a
 * record or map that the caller passes in, so the tests also check what is left there after a
 * refusal or an exception.
 */
#include "Plugin/DeviceMaps.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace plugin;
using pluginkit::variant;
using pluginkit::VariantMap;

namespace {

const TimeMap kMarch5th2014{{"sec", 2}, {"min", 7},     {"hour", 9}, {"mday", 5},
                            {"mon", 3}, {"year", 2014}, {"wday", 3}};

// Returns a changed copy; an empty value removes the key instead of setting it.
TimeMap with(TimeMap map, const char* key, std::optional<int> value) {
    if (value)
        map[key] = *value;
    else
        map.erase(key);
    return map;
}

// Compares raw bytes, which holds as long as the record has no padding, since memcmp would compare
// that too.
bool sameTime(const HW2_DeviceTime& a, const HW2_DeviceTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A record whose fields all differ, so that a mix-up of two fields shows.
HW2_DeviceSettings sampleSettings() {
    HW2_DeviceSettings s{};
    // Gives the bytes that no page key reaches, such as notUsed52 and rawSettings54, a value other
    // than zero, so that code which clears them is noticed.
    std::memset(&s, 0x5A, sizeof s);
    // "Anna" is copied below without a terminator. Without this step the 0x5A filling would follow
    // it and be read as part of the name.
    std::memset(s.deviceId, 0, sizeof s.deviceId);
    std::memcpy(s.deviceId, "Anna", 4);
    s.timeZone = -5;
    s.battAlarmLevel = 21;
    s.memAlarmLevel = 11;
    s.battAlarm = 1;
    s.memAlarm = 0;
    s.nightModeStart = 22;
    s.nightModeEnd = 6;
    s.nightMode = 1;
    s.ledBrightnessNormal = 80;
    s.ledBrightnessDimmed = 30;
    s.ledBrightness2Normal = 81;
    s.ledBrightness2Dimmed = 31;
    s.ledBrightness3Normal = 82;
    s.ledBrightness3Dimmed = 32;
    s.accelerometerEnabled = 1;
    s.accelerometerSamplingFrequency = 5;
    s.accelerometerGscale = 4;
    s.accelerometerAccuracy = 1;
    return s;
}

} // namespace

TEST(DeviceMaps, TimeMapNeedsEverySevenKeysInRange) {
    // The record keeps the year as one byte counted from 2000. 2255 gives 255, the most it can
    // hold, while 2256 would wrap to 0 and come back as the year 2000.
    struct Case {
        const char* name;
        TimeMap map;
        bool accepted;
    } cases[] = {
        {"5 March 2014 09:07:02", kMarch5th2014, true},
        {"hour 24", with(kMarch5th2014, "hour", 24), false},
        {"sec 60", with(kMarch5th2014, "sec", 60), false},
        {"min 60", with(kMarch5th2014, "min", 60), false},
        {"min -1", with(kMarch5th2014, "min", -1), false},
        {"mon 0", with(kMarch5th2014, "mon", 0), false},
        {"mon 13", with(kMarch5th2014, "mon", 13), false},
        {"mday 0", with(kMarch5th2014, "mday", 0), false},
        {"mday 32", with(kMarch5th2014, "mday", 32), false},
        {"year 1999", with(kMarch5th2014, "year", 1999), false},
        {"year 2000", with(kMarch5th2014, "year", 2000), true},
        {"year 2255", with(kMarch5th2014, "year", 2255), true},
        {"year 2256 does not fit the byte", with(kMarch5th2014, "year", 2256), false},
        {"wday 7", with(kMarch5th2014, "wday", 7), false},
        {"no wday", with(kMarch5th2014, "wday", std::nullopt), false},
        {"no sec", with(kMarch5th2014, "sec", std::nullopt), false},
        {"31 February: the day is not checked against the month",
         with(with(kMarch5th2014, "mon", 2), "mday", 31), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven different values that no row would produce. If a refused map had already stored
        // its valid keys before the bad one was found, the comparison with the copy would show it.
        HW2_DeviceTime time{1, 2, 3, 4, 5, 6, 7};
        const HW2_DeviceTime before = time;
        EXPECT_EQ(timeMapToDeviceTime(c.map, time), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(sameTime(time, before)) << "refused maps write nothing";
        }
    }
}

TEST(DeviceMaps, TimeTravelsAsRecordPackedIntegersAndBack) {
    HW2_DeviceTime time{};
    ASSERT_TRUE(timeMapToDeviceTime(kMarch5th2014, time));
    // The record's order is year, day, month, hour, weekday, second, minute, with 2014 stored as
    // 14.
    EXPECT_TRUE(sameTime(time, HW2_DeviceTime{14, 5, 3, 9, 3, 2, 7}));
    const PackedDeviceTime packed = packDeviceTime(time);
    // In hexadecimal the year 14 is 0E, followed upwards by 05, 03 and 09. The record has seven
    // bytes, so the top byte of the second integer stays 0.
    EXPECT_EQ(packed.low, 0x0903050E);  // year, mday, mon, hour from the lowest byte up
    EXPECT_EQ(packed.high, 0x00070203); // wday, sec, min
    const VariantMap map = deviceTimeToTimeMap(time);
    EXPECT_EQ(
        map, (VariantMap{
                 {"sec", 2}, {"min", 7}, {"hour", 9}, {"mday", 5}, {"mon", 3}, {"year", 2014}, {"wday", 3}}));
}

TEST(DeviceMaps, SettingsToThePage) {
    // The second and third brightness pairs, 81/31 and 82/32, do not appear in the map: the page
    // sees the first pair alone. Switches become the texts "true" and "false", and accuracy code 1
    // becomes "8bit".
    EXPECT_EQ(settingsToMap(sampleSettings()), (VariantMap{{"deviceId", "Anna"},
                                                           {"timeZone", -5},
                                                           {"nightMode", "true"},
                                                           {"nightModeStart", 22},
                                                           {"nightModeEnd", 6},
                                                           {"battAlarmLevel", 21},
                                                           {"memAlarmLevel", 11},
                                                           {"battAlarm", "true"},
                                                           {"memAlarm", "false"},
                                                           {"ledBrightnessNormal", 80},
                                                           {"ledBrightnessDimmed", 30},
                                                           {"accelerometerEnabled", "true"},
                                                           {"accelerometerSamplingFrequency", 5},
                                                           {"accelerometerGscale", 4},
                                                           {"accelerometerAccuracy", "8bit"}}));
    HW2_DeviceSettings full = sampleSettings();
    // A name may fill its field to the last byte. The reading has to stop at the field's size, as
    // a search for the NUL would run on into the next fields.
    std::memset(full.deviceId, 'N', sizeof full.deviceId); // 32 characters and no NUL
    full.accelerometerAccuracy = 2;
    full.nightMode = 2;
    const VariantMap map = settingsToMap(full);
    EXPECT_EQ(map.at("deviceId"), variant(std::string(32, 'N')));
    EXPECT_EQ(map.at("accelerometerAccuracy"), variant("14bit"));
    EXPECT_EQ(map.at("nightMode"), variant("false")) << "only 1 is on";
}

TEST(DeviceMaps, PageSettingsReplaceOnlyAcceptedValues) {
    using Check = std::function<void(const HW2_DeviceSettings&)>;
    // A row passes when its check holds and every key missing from `changed` still has its old
    // value. For an ignored setting the empty list is therefore the real test, even where the
    // check does nothing.
    struct Case {
        const char* name;
        SettingsMap page;
        Check check; // besides: every field not named keeps its value
        std::vector<const char*> changed;
    } cases[] = {
        {"empty map", {}, [](auto&) {}, {}},
        {"battery level 0 is ignored",
         {{"battAlarmLevel", "0"}},
         [](auto& s) { EXPECT_EQ(s.battAlarmLevel, 21); },
         {}},
        {"battery level 100",
         {{"battAlarmLevel", "100"}},
         [](auto& s) { EXPECT_EQ(s.battAlarmLevel, 100); },
         {"battAlarmLevel"}},
        {"memory level 101 is ignored", {{"memAlarmLevel", "101"}}, [](auto&) {}, {}},
        {"memory level with text after it",
         {{"memAlarmLevel", "55%"}},
         [](auto& s) { EXPECT_EQ(s.memAlarmLevel, 55); },
         {"memAlarmLevel"}},
        {"time zone -13", {{"timeZone", "-13"}}, [](auto& s) { EXPECT_EQ(s.timeZone, -13); }, {"timeZone"}},
        {"time zone 14 is ignored", {{"timeZone", "14"}}, [](auto&) {}, {}},
        {"time zone without digits reads 0",
         {{"timeZone", "east"}},
         [](auto& s) { EXPECT_EQ(s.timeZone, 0); },
         {"timeZone"}},
        {"night hours",
         {{"nightModeStart", "23"}, {"nightModeEnd", "24"}},
         [](auto& s) { EXPECT_EQ(s.nightModeStart, 23); },
         {"nightModeStart"}},
        {"switches",
         {{"nightMode", "false"}, {"battAlarm", "yes"}, {"memAlarm", "true"}},
         [](auto& s) {
             // The sample has these switches at 1, 1 and 0, so all three must flip and one that
             // was not written would show.
             EXPECT_EQ(s.nightMode, 0);
             EXPECT_EQ(s.battAlarm, 0) << "anything but true is off";
             EXPECT_EQ(s.memAlarm, 1);
         },
         {"nightMode", "battAlarm", "memAlarm"}},
        {"normal brightness 50 goes to all three copies",
         {{"ledBrightnessNormal", "50"}},
         [](auto& s) {
             // The page's map shows the first copy alone, so the comparison after the check could
             // not notice that the other two were missed. They are read from the record here.
             EXPECT_EQ(s.ledBrightnessNormal, 50);
             EXPECT_EQ(s.ledBrightness2Normal, 50);
             EXPECT_EQ(s.ledBrightness3Normal, 50);
         },
         {"ledBrightnessNormal"}},
        {"dimmed brightness 101 is ignored", {{"ledBrightnessDimmed", "101"}}, [](auto&) {}, {}},
        {"g scale 3 is ignored", {{"accelerometerGscale", "3"}}, [](auto&) {}, {}},
        {"g scale 8",
         {{"accelerometerGscale", "8"}},
         [](auto& s) { EXPECT_EQ(s.accelerometerGscale, 8); },
         {"accelerometerGscale"}},
        {"rate 1 is ignored", {{"accelerometerSamplingFrequency", "1"}}, [](auto&) {}, {}},
        {"rate 7",
         {{"accelerometerSamplingFrequency", "7"}},
         [](auto& s) { EXPECT_EQ(s.accelerometerSamplingFrequency, 7); },
         {"accelerometerSamplingFrequency"}},
        {"accuracy 14 stores 2",
         {{"accelerometerAccuracy", "14"}},
         [](auto& s) { EXPECT_EQ(s.accelerometerAccuracy, 2); },
         {"accelerometerAccuracy"}},
        {"accelerometer off",
         {{"accelerometerEnabled", "false"}},
         [](auto& s) { EXPECT_EQ(s.accelerometerEnabled, 0); },
         {"accelerometerEnabled"}},
        {"a 40-character name keeps 31",
         {{"deviceId", std::string(40, 'a')}},
         [](auto& s) {
             // The field has 32 bytes and the last one is kept for the NUL, so 31 of the 40
             // characters fit.
             EXPECT_EQ(std::string(s.deviceId), std::string(31, 'a'));
             EXPECT_EQ(s.deviceId[31], '\0');
         },
         {"deviceId"}},
        {"a shorter name leaves no trace of the old one",
         {{"deviceId", "Al"}},
         [](auto& s) {
             // Compares all 32 bytes. Read as a C string, the name would end after "Al" and hide a
             // leftover letter of "Anna" behind the NUL.
             EXPECT_EQ(std::string(s.deviceId, sizeof s.deviceId), std::string("Al") + std::string(30, '\0'));
         },
         {"deviceId"}},
        {"unknown keys are ignored", {{"colour", "red"}}, [](auto&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so that no change carries over into the next one.
        HW2_DeviceSettings settings = sampleSettings();
        applySettingsMap(c.page, settings);
        c.check(settings);
        const VariantMap before = settingsToMap(sampleSettings());
        const VariantMap after = settingsToMap(settings);
        // Both records are compared in the form the page sees, key by key.
        for (const auto& [key, value] : before) {
            const std::string& name = key;
            const bool named = std::find_if(c.changed.begin(), c.changed.end(),
                                            [&](const char* k) { return name == k; }) != c.changed.end();
            if (!named) {
                EXPECT_EQ(after.at(key), value) << key;
            }
        }
        // The bytes the page never reaches stay as read.
        EXPECT_EQ(std::memcmp(settings.notUsed52, sampleSettings().notUsed52, sizeof settings.notUsed52), 0);
        EXPECT_EQ(settings.rawSettings54, sampleSettings().rawSettings54);
    }
}

TEST(DeviceMaps, StatusFirmwareIsReadAsDecimalDigits) {
    // Each half of a version byte is one decimal digit: 0x25 is 2 * 10 + 5 = 25, not 37. A half
    // above 9, as in 0x1A or 0xF1, is no digit and ends the reading.
    struct Case {
        const char* name;
        std::uint8_t minor;
        std::uint8_t major;
        std::optional<std::pair<int, int>> versions; // nothing: the reading stops
        std::size_t keys;
    } cases[] = {
        {"1.25", 0x25, 0x01, std::pair{25, 1}, 8},
        {"12.07", 0x07, 0x12, std::pair{7, 12}, 8},
        {"0.0", 0x00, 0x00, std::pair{0, 0}, 8},
        {"minor 0x1A stops after the battery level", 0x1A, 0x01, std::nullopt, 6},
        {"major 0xF1 stops after the minor version", 0x25, 0xF1, std::nullopt, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HW2_DeviceStatus status{};
        status.deviceTime = HW2_DeviceTime{24, 15, 3, 10, 5, 0, 30};
        std::memcpy(status.deviceSerial, "HW1234ABCDEF", 12);
        // Larger than a signed 32-bit number can hold (2147483647), so a conversion through int
        // would turn it negative.
        status.usageSeconds = 4000000000u;
        status.lifetimeMeasurements = 12;
        status.freeMemoryPercentage = 75;
        status.batteryLevel = 80;
        status.firmwareMinor = c.minor;
        status.firmwareMajor = c.major;
        VariantMap map;
        if (c.versions) {
            putStatus(status, map);
            EXPECT_EQ(map.at("firmwareMinor"), variant(c.versions->first));
            EXPECT_EQ(map.at("firmwareMajor"), variant(c.versions->second));
        } else {
            // The map belongs to the caller and is filled key by key, so what was put in before
            // the exception stays. Six keys come before the firmware; a bad minor version leaves
            // those six, and a bad major version leaves seven.
            EXPECT_THROW(putStatus(status, map), FirmwareNotDecimal);
        }
        EXPECT_EQ(map.size(), c.keys);
        EXPECT_EQ(map.at("deviceSerial"), variant("HW1234ABCDEF"));
        EXPECT_EQ(map.at("usageSeconds"), variant("4000000000")) << "a text, so no page rounds it";
        EXPECT_EQ(map.at("batteryLevel"), variant(80));
        EXPECT_EQ(map.at("freeMemoryPercentage"), variant(75));
        EXPECT_EQ(map.at("lifetimeMeasurements"), variant(12));
        EXPECT_EQ(map.at("deviceTime").asMap().at("year"), variant(2024));
    }
}

TEST(DeviceMaps, HeadersAndNumbers) {
    HW2_MeasurementInfo info{};
    // The guid is an unsigned 32-bit number too, and the page must get it as a positive 64-bit
    // value.
    info.guid = 4000000000u;
    info.startTime = HW2_DeviceTime{24, 1, 1, 8, 1, 0, 0};
    // The last field is the minute and the one before it the second, so this is 09:30:00.
    info.endTime = HW2_DeviceTime{24, 1, 1, 9, 1, 0, 30};
    const VariantMap header = measurementHeaderMap(info);
    EXPECT_EQ(header.at("guid"), variant(4000000000LL));
    EXPECT_EQ(header.at("startTime").asMap().at("hour"), variant(8));
    EXPECT_EQ(header.at("endTime").asMap().at("min"), variant(30));

    // The conversion skips leading blanks, takes a sign and stops at the first character that is
    // no digit, so "1.9" gives 1 and a text without a number gives 0. Values beyond int stop at
    // its limits instead of wrapping. This is why the settings above read "55%" as 55 and the time
    // zone "east" as 0.
    struct Case {
        const char* text;
        int value;
    } numbers[] = {{"42", 42},
                   {"  -7x", -7},
                   {"+5", 5},
                   {"", 0},
                   {"abc", 0},
                   {"1.9", 1},
                   {"99999999999", INT_MAX},
                   {"-99999999999", INT_MIN}};
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(atoiValue(c.text), c.value);
    }
}
