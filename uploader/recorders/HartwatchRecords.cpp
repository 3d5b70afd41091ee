/*
 * Converts between the driver's fixed-layout blocks and the program's own settings and log values,
 * without calling the recorder itself. A block that was read goes through settingsFromBlock, and
 * edited settings go back through blockFromSettings. The two rely on the same order of clock
 * items, so a change to one must be matched in the other.
 */
#include "recorders/HartwatchRecords.h"

#include "recorders/RecorderText.h"

#include <QDate>
#include <cstring>

namespace {

// An impossible date such as 24, 2, 30 (30 February 2024) yields no value. The callers differ in
// what follows: settingsFromBlock refuses the block, logStartFromInfo falls back to a fixed date.
std::optional<TDateTime> clockDate(int yearAfter2000, int month, int day, int hour, int minute, int second) {
    return TDateTime::tryEncode({yearAfter2000 + 2000, month, day, hour, minute, second, 0});
}

// Copies at most fieldSize - 1 bytes and adds no terminator of its own. The text ends in a zero
// only because the caller's block starts zero-filled.
void copyText(char* field, std::size_t fieldSize, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

} // namespace

bool hartwatchLogStartLess(const HartwatchLog* a, const HartwatchLog* b) {
    return a->start.toMilliseconds() < b->start.toMilliseconds();
}

bool settingsFromBlock(const DeviceSettingsBlock& block, HartwatchSettings& settings) {
    // The block's clock runs second, minute, hour, day, month, weekday, year - 2000.
    const auto clock = clockDate(block.clock[6], block.clock[4], block.clock[3], block.clock[2],
                                 block.clock[1], block.clock[0]);
    // Has to stay ahead of the first assignment, so that a refused block leaves no half-updated
    // settings.
    if (!clock)
        return false;
    settings.clock = *clock;
    settings.timeZoneText = fromRecorderText(block.timeZone, sizeof block.timeZone);
    settings.userName = fromRecorderText(block.userName, sizeof block.userName);
    settings.serial = fromRecorderText(block.serial, sizeof block.serial);
    settings.batteryAlarmLimit = block.batteryAlarmLimit;
    settings.memoryAlarmLimit = block.memoryAlarmLimit;
    settings.batteryAlarmOn = block.batteryAlarmOn;
    settings.memoryAlarmOn = block.memoryAlarmOn;
    settings.shutdownMinutes = block.shutdownMinutes;
    settings.batteryLevel = block.batteryLevel;
    settings.freeMemory = block.freeMemory;
    settings.logCount = block.measurementCount;
    return true;
}

DeviceSettingsBlock blockFromSettings(const HartwatchSettings& settings) {
    DeviceSettingsBlock block{};
    const DateTimeFields clock = settings.clock.decode();
    block.clock[0] = clock.second;
    block.clock[1] = clock.minute;
    block.clock[2] = clock.hour;
    block.clock[3] = clock.day;
    block.clock[4] = clock.month;
    // Derived from the date, since settingsFromBlock drops the weekday it receives.
    block.clock[5] = dayOfWeek(settings.clock);
    block.clock[6] = clock.year - 2000;
    copyText(block.timeZone, sizeof block.timeZone,
             toRecorderText(settings.timeZoneText, HartwatchSettings::timeZoneChars));
    copyText(block.userName, sizeof block.userName,
             toRecorderText(settings.userName, HartwatchSettings::userNameChars));
    block.batteryAlarmLimit = settings.batteryAlarmLimit;
    block.memoryAlarmLimit = settings.memoryAlarmLimit;
    block.item5 = 1;
    block.batteryAlarmOn = settings.batteryAlarmOn;
    block.memoryAlarmOn = settings.memoryAlarmOn;
    block.shutdownMinutes = settings.shutdownMinutes;
    return block;
}

TDateTime logStartFromInfo(const MeasurementInfoBlock& info) {
    return clockDate(info.firstYear, info.firstMonth, info.firstDay, info.firstHour, info.firstMinute,
                     info.firstSecond)
        .value_or(TDateTime::encode(2000, 1, 1));
}

int dayOfWeek(TDateTime value) {
    const DateTimeFields f = value.decode();
    // Qt counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0 and then 1, while
    // Saturday goes from 6 to 7.
    return QDate(f.year, f.month, f.day).dayOfWeek() % 7 + 1;
}
