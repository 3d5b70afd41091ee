#pragma once

#include <QString>
#include <optional>

// What the user has entered in the first-generation settings window, as the controls hold it.
struct HartwatchConfEntries {
    bool batteryAlarmOn = false;
    bool batteryAlarmOff = false;
    bool memoryAlarmOn = false;
    bool memoryAlarmOff = false;
    QString batteryAlarmLimit;
    QString memoryAlarmLimit;
    int shutdownHours = 0;
    int shutdownMinutes = 0;
    QString userName;
    QString timeZoneDisplay; // empty: no zone chosen
};

// The entry a message is about; the window focuses its control.
enum class HartwatchConfField {
    BatteryAlarm,
    MemoryAlarm,
    BatteryAlarmLimit,
    MemoryAlarmLimit,
    ShutdownTime,
    TimeZone,
    UserName
};

struct HartwatchConfProblem {
    HartwatchConfField field;
    QString messageId;
};

// The first problem in the order the window checks them: the two alarm choices, the two limits
// (whole numbers 1-99; any other text gets the same range message), the shutdown time
// (00:01-04:00), the time zone, and last the user name, which the recorder stores as 8-bit text.
std::optional<HartwatchConfProblem> firstProblem(const HartwatchConfEntries& entries);

// The limit as a whole number 1-99, or nothing.
std::optional<int> alarmLimit(const QString& text);

// The recorder keeps its user name as 8-bit text: at most 32 Latin-1 characters, none of them a
// control character.
bool isStorableUserName(const QString& userName);
