/*
 * Builds the time zone and night hour lists and formats the status texts. Values are read back out
 * of the item texts by fixed character positions, and the index lookups search the same generated
 * lists, so an item's format and its parser must change together.
 */
#include "recorders/configuration/NewHartwatchConfItems.h"

#include <cstdlib>

namespace hw2conf {

namespace {

constexpr int zoneHours = 12;

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The first item whose value is `value`; -1 when none.
int firstItemWith(const QStringList& items, int (*valueOf)(const QString&), int value) {
    for (int i = 0; i < items.size(); ++i) {
        if (valueOf(items[i]) == value)
            return i;
    }
    return -1;
}

} // namespace

QStringList timeZoneItems() {
    QStringList items;
    // Runs through 25 values, which puts "UTC" at index 12 and zone -5 at index 7.
    for (int hours = -zoneHours; hours <= zoneHours; ++hours) {
        if (hours == 0)
            items << QStringLiteral("UTC");
        else
            items << QStringLiteral("UTC%1%2:00").arg(hours < 0 ? '-' : '+').arg(twoDigits(std::abs(hours)));
    }
    return items;
}

int timeZoneItemValue(const QString& item) {
    // "UTC" is caught here and means 0; "UTC-05:00" has its sign at position 3 and its digits at 4
    // and 5, giving -5.
    if (item.size() < 9)
        return 0;
    const int hours = item.mid(4, 2).toInt();
    return item.at(3) == QLatin1Char('-') ? -hours : hours;
}

int timeZoneIndex(int zone) {
    return firstItemWith(timeZoneItems(), &timeZoneItemValue, zone);
}

QStringList nightHourItems() {
    QStringList items;
    // Counting down puts an hour at index 23 - hour, so 2 is at 21, which designedNightHourIndex
    // relies on.
    for (int hour = 23; hour >= 0; --hour)
        items << twoDigits(hour) + QStringLiteral(":00");
    return items;
}

int nightItemHour(const QString& item) {
    return item.size() < 2 ? 0 : item.left(2).toInt();
}

int nightHourIndex(int hour) {
    return firstItemWith(nightHourItems(), &nightItemHour, hour);
}

QString usageText(int lifetimeMeasurements, std::uint32_t usageSeconds) {
    // 93780 seconds give 1 day, 2 hours and 3 minutes; leftover seconds are dropped.
    const std::uint32_t days = usageSeconds / 86400;
    const std::uint32_t hours = usageSeconds % 86400 / 3600;
    const std::uint32_t minutes = usageSeconds % 3600 / 60;
    return QStringLiteral("%1 (%2d %3h %4min)").arg(lifetimeMeasurements).arg(days).arg(hours).arg(minutes);
}

QString firmwareText(int major, int minor) {
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString memoryInUseText(int freeMemoryPercentage, int measurementCount) {
    return measurementCount == 0 ? QStringLiteral("0") : QString::number(100 - freeMemoryPercentage);
}

} // namespace hw2conf
