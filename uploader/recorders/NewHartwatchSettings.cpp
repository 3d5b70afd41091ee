/*
 * Moves recorder settings between the driver's record and the program's type, and turns sampling
 * codes into intervals. Writing goes over a record that was read before, so reading, changing and
 * applying belong together in that order.
 */
#include "recorders/NewHartwatchSettings.h"

#include "recorders/RecorderText.h"

#include <cstring>

NewHartwatchSettings settingsFromDriver(const HW2_DeviceSettings& driver) {
    NewHartwatchSettings s;
    s.deviceName = fromRecorderText(driver.deviceId, sizeof driver.deviceId);
    s.timeZone = driver.timeZone;
    s.nightMode = driver.nightMode != 0;
    s.nightModeStart = driver.nightModeStart;
    s.nightModeEnd = driver.nightModeEnd;
    s.battAlarmLevel = driver.battAlarmLevel;
    s.memAlarmLevel = driver.memAlarmLevel;
    s.battAlarm = driver.battAlarm != 0;
    s.memAlarm = driver.memAlarm != 0;
    s.ledBrightnessNormal = driver.ledBrightnessNormal;
    s.ledBrightnessNight = driver.ledBrightnessDimmed;
    s.accelerometerEnabled = driver.accelerometerEnabled != 0;
    s.sampleRateCode = driver.accelerometerSamplingFrequency;
    s.gScale = driver.accelerometerGscale;
    s.sampleSizeCode = driver.accelerometerAccuracy;
    return s;
}

void applySettings(const NewHartwatchSettings& s, HW2_DeviceSettings& driver) {
    const std::string name = toRecorderText(s.deviceName, NewHartwatchSettings::deviceNameChars);
    // The copy below brings no terminating NUL. Without this clearing, writing "AB" over "ABCDEF"
    // would leave the old name's tail in place.
    std::memset(driver.deviceId, 0, sizeof driver.deviceId);
    std::memcpy(driver.deviceId, name.data(), name.size());
    driver.timeZone = s.timeZone;
    driver.nightModeStart = std::uint8_t(s.nightModeStart);
    driver.nightModeEnd = std::uint8_t(s.nightModeEnd);
    driver.battAlarmLevel = s.battAlarmLevel;
    driver.memAlarmLevel = s.memAlarmLevel;
    driver.accelerometerSamplingFrequency = std::uint8_t(s.sampleRateCode);
    driver.accelerometerGscale = std::uint8_t(s.gScale);
    driver.accelerometerAccuracy = std::uint8_t(s.sampleSizeCode);
    driver.nightMode = s.nightMode ? 1 : 0;
    driver.battAlarm = s.battAlarm ? 1 : 0;
    driver.memAlarm = s.memAlarm ? 1 : 0;
    driver.accelerometerEnabled = s.accelerometerEnabled ? 1 : 0;
    // Reading takes only the first brightness pair, so a read followed by a write gives the other
    // two pairs the first one's values, even where they differed before.
    driver.ledBrightnessNormal = driver.ledBrightness2Normal = driver.ledBrightness3Normal =
        std::uint8_t(s.ledBrightnessNormal);
    driver.ledBrightnessDimmed = driver.ledBrightness2Dimmed = driver.ledBrightness3Dimmed =
        std::uint8_t(s.ledBrightnessNight);
}

// The steps are uneven: code 4 gives 20000 µs, or 50 samples a second, and code 5 gives 80000 µs,
// or 12.5. A caller that divides by the result must rule out 0 first.
unsigned sampleIntervalMicroseconds(int sampleRateCode) {
    switch (sampleRateCode) {
    case 2:
        return 5000;
    case 3:
        return 10000;
    case 4:
        return 20000;
    case 5:
        return 80000;
    case 6:
        return 160000;
    case 7:
        return 640000;
    default:
        return 0;
    }
}
