#pragma once

#include "recorders/HartwatchRecords.h"
#include "recorders/NewHartwatchRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

struct RriHeader;

// Recorder reading: the list of a recorder's logs as the reader windows and the measurement
// selection show it, without any window. Times are kept in whole milliseconds, so a correction
// undone or a start compared with a server header decides the same way every time.

// What the service already holds for a person, looked up by start and by duration.
class LoadedMeasurements {
public:
    LoadedMeasurements() = default;
    // Null headers (an offline read): nothing counts as loaded.
    explicit LoadedMeasurements(const std::vector<RriHeader*>* headers);

    bool hasStart(TDateTime start) const;
    bool hasDuration(std::int64_t durationMs) const;

private:
    std::unordered_set<std::int64_t> starts_;
    std::unordered_set<std::int64_t> durations_;
};

// One row of the list: a log with the start shown for it.
struct LogRow {
    std::uint32_t id = 0;
    std::int64_t startMs = 0;          // shown start, corrected or edited
    std::int64_t listedDurationMs = 0; // end minus start as the recorder listed them
    bool loaded = false;               // the service holds this measurement (HW2: same start;
                                       // first generation: same duration)
    bool noEnd = false;                // first generation: the recorder was reset while recording
    bool endsBeforeStart = false;      // HW2: the listed end precedes the start, so the log has
                                       // no duration to go by
    bool tickable = false;             // long enough and not loaded: the row has a tick box
    bool ticked = false;

    TDateTime start() const { return TDateTime::fromMilliseconds(startMs); }
    TDateTime end() const { return TDateTime::fromMilliseconds(startMs + listedDurationMs); }
};

// A chosen log and the start chosen for it.
struct SelectedLog {
    std::uint32_t id = 0;
    TDateTime start;

    friend bool operator==(const SelectedLog& a, const SelectedLog& b) {
        return a.id == b.id && a.start.toMilliseconds() == b.start.toMilliseconds();
    }
};

class LogList {
public:
    using StartCheck = std::function<bool(TDateTime)>;

    // The reader window's list: sorted by start, every loadable row ticked.
    static LogList forReading(const std::vector<NewHartwatchLog>& logs, const LoadedMeasurements& loaded);
    // A first-generation recorder's logs, all read already, in the recorder's order; a log counts
    // as loaded when the service holds a measurement of its exact duration. Every loadable row is
    // ticked.
    static LogList forFirstGeneration(const std::vector<std::unique_ptr<HartwatchLog>>& logs,
                                      const LoadedMeasurements& loaded);
    // The selection window's list: a log in the selection shows the selection's start and is
    // ticked when loadable and that start is valid; the rows are sorted by the shown start.
    static LogList forSelection(const std::vector<NewHartwatchLog>& logs, const LoadedMeasurements& loaded,
                                const std::vector<SelectedLog>& selection, const StartCheck& isValidStart);

    const std::vector<LogRow>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    const LogRow& row(std::size_t index) const { return rows_.at(index); }
    std::optional<std::size_t> indexOf(std::uint32_t id) const;

    // A row without a tick box stays unticked.
    void setTicked(std::size_t index, bool ticked);
    void setAllTicked(bool ticked);

    // A new start for the row; its end follows at the listed duration.
    void editStart(std::size_t index, TDateTime start);
    // Moves every start by the offset (minutes); undone exactly by the negated offset.
    void shiftStarts(std::int32_t minutes);

    bool allStartsValid(const StartCheck& isValidStart) const;
    bool tickedStartsValid(const StartCheck& isValidStart) const;
    std::vector<bool> invalidStarts(const StartCheck& isValidStart) const;
    // Some listed log is shorter than a loadable measurement (one that ends before it starts is
    // not: its row tells why it cannot be loaded).
    bool hasTooShort() const;

    std::vector<std::uint32_t> tickedIds() const;
    std::vector<SelectedLog> tickedSelection() const;
    // From the earliest ticked start to the latest ticked end as listed; 0 with nothing ticked.
    std::int64_t tickedSpanMs() const;

private:
    void sortByStart();

    std::vector<LogRow> rows_;
};
