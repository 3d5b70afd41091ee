#pragma once

#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

// The time zones the program offers, each under its Windows zone id, with a display text in the
// style "(UTC+02:00) Helsinki, Kiev, Mariehamn, Riga" and its standard bias.
struct TimeZoneEntry {
    QByteArray windowsId; // empty only for a system zone that has no Windows id
    QByteArray ianaId;
    QString displayText;
    int standardBias = 0; // minutes to add to local standard time to reach UTC (UTC+2 gives -120)
};

namespace timezonecatalog {

// Every zone with a Windows id, sorted by that id without regard to case. Built once.
const std::vector<TimeZoneEntry>& zones();

// The zone of this computer (TZ, else /etc/localtime), its bias taken from the zone itself.
TimeZoneEntry systemZone();

std::optional<TimeZoneEntry> findByWindowsId(const QByteArray& windowsId);
std::optional<TimeZoneEntry> findByDisplayText(const QString& displayText);

// The one place that decides the sign: minus the zone's standard offset from UTC, in minutes.
// Daylight saving never enters it.
int standardBias(const QTimeZone& zone, const QDateTime& at = QDateTime::currentDateTimeUtc());

// "(UTC+05:30) " followed by the name.
QString displayText(int standardBias, const QString& name);

// The same moment as wall-clock time of the zone, with its daylight rule for that date.
TDateTime utcToLocal(TDateTime utc, const QTimeZone& zone);
TDateTime utcToLocal(TDateTime utc);

} // namespace timezonecatalog
