/*
 * Turns the second offsets of a measurement into journal records with absolute times and drops
 * those that clash with records already kept. Markers are taken first, then periods, then notes,
 * and the earlier record wins. The kept markers and their spans grow together and stay until
 * clear(), so a later measurement is also checked against the earlier ones.
 */
#include "files/JournalCollector.h"

#include <array>
#include <utility>

namespace {

using NameAndType = std::pair<const char16_t*, const char16_t*>;

constexpr std::array<NameAndType, 18> markerTypes{{
    {u"Sleep time", u"Sleep"},
    {u"Work time", u"Work"},
    {u"Nap", u"Nap"},
    {u"Driving", u"Driving"},
    {u"TV", u"Tv"},
    {u"Computer", u"Computer"},
    {u"Visiting/guests", u"Guests"},
    {u"Gardening/DIY", u"Diy"},
    {u"Housework", u"Housework"},
    {u"Stressful situation", u"Stress"},
    {u"Eating", u"Eating"},
    {u"Physical activity", u"Activity"},
    {u"Meeting", u"Meeting"},
    {u"Relaxation", u"Relaxation"},
    {u"Reading", u"Reading"},
    {u"Light exercise", u"LightExercise"},
    {u"Hard exercise", u"HardExercise"},
    {u"Shower/bath", u"Shower"},
}};

const QString otherType = QStringLiteral("Other");
constexpr std::int32_t workPeriodType = 1;
constexpr std::int64_t msPerSecond = 1000;

std::int64_t dayOf(TDateTime value) {
    return value.datePart().toMilliseconds();
}

} // namespace

// Entries are used as they come: isAcceptable() is not asked here, so a marker with position -1
// would land one second before the start.
void JournalCollector::collectJournal(const std::vector<HvxMarker>& markers,
                                      const std::vector<HvxPeriod>& periods,
                                      const std::vector<HvxNote>& notes, TDateTime start) {
    const std::int64_t startMs = start.toMilliseconds();
    for (const HvxMarker& marker : markers) {
        // Widened before multiplying, because 3,000,000 seconds are already 3,000,000,000 ms, more
        // than 32 bits hold.
        const std::int64_t from = startMs + std::int64_t(marker.position) * msPerSecond;
        // A marker without an end gets the default length: position 600 runs from 600,000 to
        // 1,500,000 ms after the start.
        const std::int64_t to = marker.endPosition >= 0
                                    ? startMs + std::int64_t(marker.endPosition) * msPerSecond
                                    : from + defaultMarkerMs;
        // Every file marker is checked against the marker category, whatever its own type.
        if (overlaps(from, to, false))
            continue;
        JournalMarker record;
        record.type = markerNameToType(marker.name);
        // The original name survives only here; for names in the table the type alone is kept.
        if (record.type == otherType)
            record.description = marker.name;
        keep(std::move(record), from, to);
    }
    for (const HvxPeriod& period : periods) {
        const std::int64_t from = startMs + std::int64_t(period.start) * msPerSecond;
        const std::int64_t to = startMs + std::int64_t(period.end) * msPerSecond;
        // Markers from the loop above whose type came out as Work or Sleep count as periods, so
        // they can push out a period here.
        if (overlaps(from, to, true))
            continue;
        JournalMarker record;
        record.type = period.periodType == workPeriodType ? QStringLiteral("Work") : QStringLiteral("Sleep");
        if (!period.sleepQuality.isEmpty())
            record.quality = period.sleepQuality;
        keep(std::move(record), from, to);
    }
    for (const HvxNote& note : notes) {
        // The first note of a day wins whole: alcohol or text of a later one is not merged into
        // it.
        if (hasNoteOnSameDay(note))
            continue;
        JournalNote record;
        record.date = note.date;
        // Zero is a real answer and is stored; only a negative value means unset.
        if (note.alcohol >= 0)
            record.alcoholUnits = note.alcohol;
        if (!note.text.isEmpty())
            record.text = note.text;
        notes_.push_back(std::move(record));
    }
}

bool JournalCollector::overlapsKeptMarker(TDateTime start, TDateTime end, bool periodCategory) const {
    return overlaps(start.toMilliseconds(), end.toMilliseconds(), periodCategory);
}

bool JournalCollector::overlaps(std::int64_t startMs, std::int64_t endMs, bool periodCategory) const {
    for (const KeptSpan& kept : spans_) {
        if (kept.periodCategory != periodCategory)
            continue;
        // Bounds count as inside, so spans that merely touch overlap: one kept up to 900,000 ms
        // blocks one starting at 900,000 ms.
        const bool startInside = kept.startMs <= startMs && startMs <= kept.endMs;
        const bool endInside = kept.startMs <= endMs && endMs <= kept.endMs;
        // Needed for a new span that encloses the kept one, where neither of its ends lies inside.
        const bool covers = startMs <= kept.startMs && kept.endMs <= endMs;
        if (startInside || endInside || covers)
            return true;
    }
    return false;
}

bool JournalCollector::hasNoteOnSameDay(const HvxNote& note) const {
    const std::int64_t day = dayOf(note.date);
    for (const JournalNote& kept : notes_)
        if (dayOf(kept.date) == day)
            return true;
    return false;
}

void JournalCollector::keep(JournalMarker marker, std::int64_t startMs, std::int64_t endMs) {
    marker.startTime = TDateTime::fromMilliseconds(startMs);
    marker.endTime = TDateTime::fromMilliseconds(endMs);
    // The category is read from the marker before the next step moves it away.
    spans_.push_back({startMs, endMs, isPeriodCategory(marker)});
    markers_.push_back(std::move(marker));
}

void JournalCollector::clear() {
    markers_.clear();
    spans_.clear();
    notes_.clear();
}

QString JournalCollector::markerNameToType(const QString& name) {
    // The match is exact, case included: "TV" gives Tv, while "tv" falls through to Other.
    for (const auto& [markerName, type] : markerTypes)
        if (name == QStringView(markerName))
            return QString::fromUtf16(type);
    return otherType;
}

bool isPeriodCategory(const JournalMarker& marker) {
    const QString type = marker.type.toLower();
    return type == u"work" || type == u"sleep";
}

QString prepareJournalText(const QString& text) {
    // The empty test must come first, as back() needs a character. Only the last character is
    // looked at; earlier ones outside ASCII stay.
    if (text.isEmpty() || text.back().unicode() < 0x80)
        return text;
    // A surrogate pair is two code units but one character, so both go; cutting one would leave
    // half a pair before the underscore.
    const qsizetype lastLength =
        text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate() ? 2 : 1;
    return text.left(text.size() - lastLength) + u'_';
}
