#pragma once

#include "HW2Driver/HW2Driver.h"

#include <QString>

// The settings of one HW2 recorder.
struct NewHartwatchSettings {
    static constexpr int deviceNameChars = 31;

    QString deviceName;
    int timeZone = 0; // whole hours, -12 ... 12
    bool nightMode = false;
    int nightModeStart = 0; // hour
    int nightModeEnd = 0;   // hour
    int battAlarmLevel = 0; // per cent
    int memAlarmLevel = 0;  // per cent
    bool battAlarm = false;
    bool memAlarm = false;
    int ledBrightnessNormal = 0; // per cent
    int ledBrightnessNight = 0;  // per cent
    bool accelerometerEnabled = false;
    int sampleRateCode = 0; // 2 ... 7
    int gScale = 0;         // 8, 4 or 2
    int sampleSizeCode = 0; // 2 = 16-bit samples, 1 = 8-bit samples
};

// The fields of a driver record: the name up to its first NUL, the first brightness pair, and a
// flag true for any value but 0.
NewHartwatchSettings settingsFromDriver(const HW2_DeviceSettings& driver);

// Writes the settings over a record read from the recorder; every byte without a field here stays
// as read. The name is cut to 31 characters and NUL-padded, flags are written as 1 or 0, and each
// brightness goes into all three of its bytes.
void applySettings(const NewHartwatchSettings& settings, HW2_DeviceSettings& driver);

// The accelerometer sample interval of a sampling code, in microseconds; 0 for an unknown code.
unsigned sampleIntervalMicroseconds(int sampleRateCode);
