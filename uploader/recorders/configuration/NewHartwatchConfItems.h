#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The lists and status texts of the second-generation configuration window.
namespace hw2conf {

// "UTC-12:00" ... "UTC-01:00", "UTC", "UTC+01:00" ... "UTC+12:00".
QStringList timeZoneItems();
// Whole hours of an item: 0 for a text shorter than 9 characters, else the two digits after the
// sign, negative for "-".
int timeZoneItemValue(const QString& item);
// The first item whose value is the zone; -1 when no item has it.
int timeZoneIndex(int zone);

// "23:00" down to "00:00".
QStringList nightHourItems();
// The hour in an item's first two characters (0 for a shorter text).
int nightItemHour(const QString& item);
// The first item of that hour; -1 when none.
int nightHourIndex(int hour);
// The item selected before a recorder is read ("02:00").
inline constexpr int designedNightHourIndex = 21;

// "12 (1d 2h 3min)": lifetime measurements and the whole days, hours and minutes of use.
QString usageText(int lifetimeMeasurements, std::uint32_t usageSeconds);
// Both numbers in decimal: 1 and 5 give "1.5".
QString firmwareText(int major, int minor);
// Memory in use in per cent: "0" for a recorder without measurements, whatever it reports free.
QString memoryInUseText(int freeMemoryPercentage, int measurementCount);

} // namespace hw2conf
