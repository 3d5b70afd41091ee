#pragma once

#include "hmoordrv/hmoordrv.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>
#include <optional>

// One log of a first-generation recorder.
struct HartwatchLog {
    int index = 0; // the log's number on the recorder, from 1
    bool hasData = false;
    TDateTime start; // 2000-01-01 00:00 when the recorder's clock was invalid
    std::int64_t durationMs = 0;
    IBI_VECTOR rr = std::make_shared<std::vector<std::uint16_t>>(); // zeros left out
    bool noEnd = false;                                             // the log's second clock is all zero
};

// Earlier start first.
bool hartwatchLogStartLess(const HartwatchLog* a, const HartwatchLog* b);

// A first-generation recorder's settings.
struct HartwatchSettings {
    static constexpr int timeZoneChars = 5;
    static constexpr int userNameChars = 32;

    QString timeZoneText; // e.g. "+0200"
    QString userName;
    TDateTime clock;
    int batteryAlarmLimit = 0;
    int memoryAlarmLimit = 0;
    int batteryAlarmOn = 0;
    int memoryAlarmOn = 0;
    int shutdownMinutes = 0;
    int batteryLevel = 0; // read only
    int freeMemory = 0;   // per cent, read only
    int logCount = 0;     // read only
    QString serial;       // read only
};

// The settings in a driver block; false (settings untouched) when the block's clock is not a
// valid date.
bool settingsFromBlock(const DeviceSettingsBlock& block, HartwatchSettings& settings);
// A zero-filled block with the writable items; item 5 is always 1.
DeviceSettingsBlock blockFromSettings(const HartwatchSettings& settings);

// The start of a log from its information record; 2000-01-01 00:00 for an invalid first clock.
TDateTime logStartFromInfo(const MeasurementInfoBlock& info);

// The class library's day of the week, 1 = Sunday ... 7 = Saturday.
int dayOfWeek(TDateTime value);
