#pragma once

#include "files/HvxModel.h"
#include "records/JournalRecords.h"

#include <QString>
#include <vector>

// Builds the journal of one person of an HVX file from the markers, periods and notes of the
// person's measurements: at most one marker per overlapping span and category, one note per day.
class JournalCollector {
public:
    static constexpr std::int64_t defaultMarkerMs = 15 * 60 * 1000;

    // Appends the records built from one measurement that starts at start.
    void collectJournal(const std::vector<HvxMarker>& markers, const std::vector<HvxPeriod>& periods,
                        const std::vector<HvxNote>& notes, TDateTime start);

    // Whether a kept marker of the asked category overlaps [start, end] (bounds included).
    bool overlapsKeptMarker(TDateTime start, TDateTime end, bool periodCategory) const;
    // Whether a kept note falls on the note's calendar day.
    bool hasNoteOnSameDay(const HvxNote& note) const;

    const std::vector<JournalMarker>& journalMarkers() const { return markers_; }
    const std::vector<JournalNote>& journalNotes() const { return notes_; }
    bool isEmpty() const { return markers_.empty() && notes_.empty(); }
    // Forgets everything kept (at each new person).
    void clear();

    // The journal type of an HVX marker name; "Other" for names not in the table.
    static QString markerNameToType(const QString& name);

private:
    struct KeptSpan {
        std::int64_t startMs;
        std::int64_t endMs;
        bool periodCategory;
    };

    bool overlaps(std::int64_t startMs, std::int64_t endMs, bool periodCategory) const;
    void keep(JournalMarker marker, std::int64_t startMs, std::int64_t endMs);

    std::vector<JournalMarker> markers_;
    std::vector<KeptSpan> spans_;
    std::vector<JournalNote> notes_;
};

// A marker of type work or sleep (any case) belongs to the period category.
bool isPeriodCategory(const JournalMarker& marker);

// The text as sent: its last character becomes "_" when it lies outside 7-bit ASCII.
QString prepareJournalText(const QString& text);
