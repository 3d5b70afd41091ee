/*
 * Checks the mapping between the driver's settings record and NewHartwatchSettings in both
 * directions, and the intervals behind the sampling codes. Reading keeps one brightness pair of
 * three and turns flags into booleans. Writing overlays those values on an existing driver record,
 * so that record must already hold the recorder's other bytes.
 */
#include "recorders/NewHartwatchSettings.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

HW2_DeviceSettings sampleDriverSettings() {
    HW2_DeviceSettings d;
    std::memset(&d, 0xA5, sizeof d); // bytes without a field must survive a write
    // Clears the filler from the name field, so that only zeros follow the name.
    std::memset(d.deviceId, 0, sizeof d.deviceId);
    std::strcpy(d.deviceId, "Runner");
    d.timeZone = -5;
    d.battAlarmLevel = 20;
    d.memAlarmLevel = 10;
    d.battAlarm = 2;
    d.memAlarm = 0;
    d.nightModeStart = 22;
    d.nightModeEnd = 6;
    d.nightMode = 1;
    // The three pairs differ, so the read test can tell that 80 and 20 come from the first.
    d.ledBrightnessNormal = 80;
    d.ledBrightnessDimmed = 20;
    d.ledBrightness2Normal = 81;
    d.ledBrightness2Dimmed = 21;
    d.ledBrightness3Normal = 82;
    d.ledBrightness3Dimmed = 22;
    d.accelerometerEnabled = 1;
    d.accelerometerSamplingFrequency = 4;
    d.accelerometerGscale = 8;
    d.accelerometerAccuracy = 2;
    return d;
}

TEST(NewHartwatchSettingsTest, ReadTakesTheFirstBrightnessPairAndAnyNonZeroFlag) {
    const NewHartwatchSettings s = settingsFromDriver(sampleDriverSettings());
    EXPECT_EQ(s.deviceName, "Runner");
    EXPECT_EQ(s.timeZone, -5);
    EXPECT_EQ(s.battAlarmLevel, 20);
    EXPECT_EQ(s.memAlarmLevel, 10);
    EXPECT_TRUE(s.battAlarm); // driver value 2
    EXPECT_FALSE(s.memAlarm);
    EXPECT_TRUE(s.nightMode);
    EXPECT_EQ(s.nightModeStart, 22);
    EXPECT_EQ(s.nightModeEnd, 6);
    EXPECT_EQ(s.ledBrightnessNormal, 80);
    EXPECT_EQ(s.ledBrightnessNight, 20);
    EXPECT_TRUE(s.accelerometerEnabled);
    EXPECT_EQ(s.sampleRateCode, 4);
    EXPECT_EQ(s.gScale, 8);
    EXPECT_EQ(s.sampleSizeCode, 2);
}

TEST(NewHartwatchSettingsTest, WriteBackChangesOnlyTheNamedBytes) {
    const HW2_DeviceSettings read = sampleDriverSettings();
    HW2_DeviceSettings written = read;
    applySettings(settingsFromDriver(read), written);

    HW2_DeviceSettings expected = read;
    expected.battAlarm = 1; // a flag of 2 goes back as 1
    expected.ledBrightness2Normal = expected.ledBrightness3Normal = 80;
    expected.ledBrightness2Dimmed = expected.ledBrightness3Dimmed = 20;
    // Comparing the whole record also catches a change to any of the 0xA5 filler bytes.
    EXPECT_EQ(std::memcmp(&written, &expected, sizeof written), 0);
}

TEST(NewHartwatchSettingsTest, NameIsCutTo31CharactersAndTerminated) {
    HW2_DeviceSettings d = sampleDriverSettings();
    NewHartwatchSettings s = settingsFromDriver(d);
    s.deviceName = QString(40, QChar('x'));
    applySettings(s, d);
    EXPECT_EQ(std::string(d.deviceId), std::string(31, 'x'));
    // The last of the 32 bytes is kept for the terminator, which leaves 31 for the name.
    EXPECT_EQ(d.deviceId[31], 0);

    std::memset(d.deviceId, 'y', sizeof d.deviceId); // no terminator from the recorder
    // Reading stops at the end of the field when no zero byte is found, so it can return one
    // character more than a write stores.
    EXPECT_EQ(settingsFromDriver(d).deviceName, QString(32, QChar('y')));
}

TEST(NewHartwatchSettingsTest, SampleIntervalsOfTheSamplingCodes) {
    // Code 4 means 20000 microseconds, or 50 samples a second. The steps are uneven (4 to 5 is
    // fourfold), and codes outside 2 to 7 give 0.
    const std::pair<int, unsigned> codes[] = {{2, 5000},   {3, 10000},  {4, 20000}, {5, 80000},
                                              {6, 160000}, {7, 640000}, {1, 0},     {8, 0}};
    for (const auto& [code, us] : codes)
        EXPECT_EQ(sampleIntervalMicroseconds(code), us) << code;
}

} // namespace
