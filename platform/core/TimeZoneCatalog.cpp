/*
 * Builds a list of Windows time zones from the zone names this computer knows, and finds entries
 * in it by Windows id or display text. Names map to a set of Windows ids, makeEntry() turns each
 * id into an entry if a usable zone exists, and zones() keeps the sorted result for the life of
 * the process. systemZone() fits the computer's own zone into that list, while utcToLocal()
 * converts moments independently of it.
 */
#include "platform/core/TimeZoneCatalog.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <algorithm>
#include <set>

namespace timezonecatalog {

namespace {

constexpr int citiesShown = 4;

// Takes what follows the last slash: America/Argentina/Buenos_Aires gives "Buenos Aires", and an
// id without a slash is kept whole, since -1 + 1 is 0.
QString cityName(const QByteArray& ianaId) {
    const qsizetype slash = ianaId.lastIndexOf('/');
    return QString::fromUtf8(ianaId.mid(slash + 1)).replace(u'_', u' ');
}

QString namesOf(const QByteArray& windowsId) {
    QStringList cities;
    for (const QByteArray& iana : QTimeZone::windowsIdToIanaIds(windowsId)) {
        // Region/City ids only: no Etc/GMT+2 or PST8PDT in a list of places.
        if (iana.contains('/') && !iana.startsWith("Etc/") && cities.size() < citiesShown)
            cities << cityName(iana);
    }
    return cities.isEmpty() ? QString::fromUtf8(windowsId) : cities.join(QLatin1String(", "));
}

// The zone names the system knows: Qt's list, plus the files of the zone database, which also
// hold the older names that the Windows mapping still uses (Asia/Calcutta, Etc/UTC, ...).
std::set<QByteArray> windowsIdsOfSystemZones() {
    std::set<QByteArray> ids;
    // Many zones share one Windows id, which the set keeps once; names without a mapping, such as
    // the database's table files, drop out here.
    const auto add = [&ids](const QByteArray& iana) {
        const QByteArray windowsId = QTimeZone::ianaIdToWindowsId(iana);
        if (!windowsId.isEmpty())
            ids.insert(windowsId);
    };
    for (const QByteArray& iana : QTimeZone::availableTimeZoneIds())
        add(iana);
    QString root = qEnvironmentVariable("TZDIR");
    if (root.isEmpty())
        root = QStringLiteral("/usr/share/zoneinfo");
    const QDir rootDir(root);
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = rootDir.relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String("posix/")) && !relative.startsWith(QLatin1String("right/")))
            add(relative.toUtf8());
    }
    return ids;
}

std::optional<TimeZoneEntry> makeEntry(const QByteArray& windowsId) {
    QTimeZone zone(QTimeZone::windowsIdToDefaultIanaId(windowsId));
    const QList<QByteArray> members = QTimeZone::windowsIdToIanaIds(windowsId);
    // The default zone of a Windows id may be absent from this computer's zone database, so its
    // other members are tried until one loads.
    for (auto it = members.begin(); !zone.isValid() && it != members.end(); ++it)
        zone = QTimeZone(*it);
    if (!zone.isValid())
        return std::nullopt;
    const int bias = standardBias(zone);
    return TimeZoneEntry{windowsId, zone.id(), displayText(bias, namesOf(windowsId)), bias};
}

std::vector<TimeZoneEntry> buildCatalog() {
    std::vector<TimeZoneEntry> entries;
    for (const QByteArray& windowsId : windowsIdsOfSystemZones()) {
        if (auto entry = makeEntry(windowsId))
            entries.push_back(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(), [](const TimeZoneEntry& a, const TimeZoneEntry& b) {
        return QString::compare(QString::fromUtf8(a.windowsId), QString::fromUtf8(b.windowsId),
                                Qt::CaseInsensitive) < 0;
    });
    return entries;
}

// A zone id that the Windows mapping does not know (Asia/Kolkata): the zone of the same
// territory and the same standard bias.
QByteArray windowsIdByTerritory(const QTimeZone& zone, int bias) {
    const QLocale::Territory territory = zone.territory();
    if (territory == QLocale::AnyTerritory)
        return {};
    for (const TimeZoneEntry& entry : zones()) {
        // The first match in catalog order wins: Asia/Kolkata has territory India and bias -330,
        // which India Standard Time meets.
        if (entry.standardBias == bias &&
            !QTimeZone::windowsIdToDefaultIanaId(entry.windowsId, territory).isEmpty())
            return entry.windowsId;
    }
    return {};
}

} // namespace

const std::vector<TimeZoneEntry>& zones() {
    // Built on the first call; buildCatalog() must not call zones(), as it would re-enter this
    // initialisation.
    static const std::vector<TimeZoneEntry> catalog = buildCatalog();
    return catalog;
}

TimeZoneEntry systemZone() {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int bias = standardBias(zone);
    QByteArray windowsId = QTimeZone::ianaIdToWindowsId(zone.id());
    if (windowsId.isEmpty()) // "UTC" and "GMT" are known as Etc/UTC and Etc/GMT
        windowsId = QTimeZone::ianaIdToWindowsId("Etc/" + zone.id());
    if (windowsId.isEmpty())
        windowsId = windowsIdByTerritory(zone, bias);
    if (auto entry = findByWindowsId(windowsId)) {
        // The entry is a copy, so the shared catalog stays as it is while the zone's own id and
        // bias replace those of the representative zone.
        entry->ianaId = zone.id();
        entry->standardBias = bias;
        return *entry;
    }
    return TimeZoneEntry{{}, zone.id(), displayText(bias, cityName(zone.id())), bias};
}

std::optional<TimeZoneEntry> findByWindowsId(const QByteArray& windowsId) {
    const auto& all = zones();
    const auto it = std::find_if(all.begin(), all.end(), [&](const TimeZoneEntry& e) {
        // An empty id matches nothing, so systemZone() can pass on a failed lookup.
        return !windowsId.isEmpty() && e.windowsId == windowsId;
    });
    return it == all.end() ? std::nullopt : std::optional<TimeZoneEntry>(*it);
}

std::optional<TimeZoneEntry> findByDisplayText(const QString& text) {
    const auto& all = zones();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const TimeZoneEntry& e) { return e.displayText == text; });
    return it == all.end() ? std::nullopt : std::optional<TimeZoneEntry>(*it);
}

int standardBias(const QTimeZone& zone, const QDateTime& at) {
    // Qt counts seconds east of UTC: 7200 gives -120.
    return -zone.standardTimeOffset(at) / 60;
}

QString displayText(int bias, const QString& name) {
    // The sign comes from the whole offset, not the hours: bias 30 gives "(UTC-00:30)", bias -330
    // "(UTC+05:30)".
    const int offset = -bias;
    const int magnitude = offset < 0 ? -offset : offset;
    return QStringLiteral("(UTC%1%2:%3) %4")
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(magnitude / 60, 2, 10, QChar(u'0'))
        .arg(magnitude % 60, 2, 10, QChar(u'0'))
        .arg(name);
}

TDateTime utcToLocal(TDateTime utc, const QTimeZone& zone) {
    if (!zone.isValid())
        return utc;
    // The fields are labelled UTC, then shifted: noon UTC in Helsinki is 14:00 in January and
    // 15:00 in July.
    const QDateTime local = utc.toQDateTime(Qt::UTC).toTimeZone(zone);
    return local.isValid() ? TDateTime::fromQDateTime(local) : utc;
}

TDateTime utcToLocal(TDateTime utc) {
    return utcToLocal(utc, QTimeZone::systemTimeZone());
}

} // namespace timezonecatalog
