/*
 * Builds the rows behind the log lists and decides which may be ticked, then keeps ticks and
 * starts as they change. One of three static builders makes the list from the recorder's logs and
 * the LoadedMeasurements lookup; after that starts can be edited, shifted and checked, and the
 * ticked ids, starts or span collected. The builders and both tick setters keep a row that is not
 * tickable from being ticked, and the listed duration stays fixed when a start changes.
 */
#include "recorders/reading/LogList.h"

#include "shell/common/TCommon.h"
#include "webservice/ServerRecords.h"

#include <algorithm>

LoadedMeasurements::LoadedMeasurements(const std::vector<RriHeader*>* headers) {
    // Without headers both sets stay empty, so no log counts as loaded.
    if (headers == nullptr)
        return;
    for (const RriHeader* header : *headers) {
        if (header == nullptr)
            continue;
        // The two keys serve different lists: rowOf asks by start, forFirstGeneration and
        // anyResultLoaded by duration. Both match to the exact millisecond.
        starts_.insert(header->startTime.toMilliseconds());
        durations_.insert(header->dataSum);
    }
}

bool LoadedMeasurements::hasStart(TDateTime start) const {
    return starts_.contains(start.toMilliseconds());
}

bool LoadedMeasurements::hasDuration(std::int64_t durationMs) const {
    return durations_.contains(durationMs);
}

namespace {

LogRow rowOf(const NewHartwatchLog& log, const LoadedMeasurements& loaded) {
    LogRow row;
    row.id = log.id;
    row.startMs = log.start.toMilliseconds();
    // An end five seconds before the start gives -5000 here, which marks the row and rules out
    // ticking.
    row.listedDurationMs = log.end.toMilliseconds() - row.startMs;
    row.endsBeforeStart = row.listedDurationMs < 0;
    row.loaded = loaded.hasStart(log.start);
    row.tickable = !row.endsBeforeStart && TCommon::isLongEnoughMs(row.listedDurationMs) && !row.loaded;
    return row;
}

} // namespace

LogList LogList::forReading(const std::vector<NewHartwatchLog>& logs, const LoadedMeasurements& loaded) {
    LogList list;
    list.rows_.reserve(logs.size());
    for (const NewHartwatchLog& log : logs) {
        LogRow row = rowOf(log, loaded);
        row.ticked = row.tickable;
        list.rows_.push_back(row);
    }
    list.sortByStart();
    return list;
}

LogList LogList::forFirstGeneration(const std::vector<std::unique_ptr<HartwatchLog>>& logs,
                                    const LoadedMeasurements& loaded) {
    LogList list;
    list.rows_.reserve(logs.size());
    // The rows stay in the order of the logs, unlike in the other two builders;
    // elementsFromTickedLogs sorts its records afterwards.
    for (const auto& log : logs) {
        LogRow row;
        row.id = std::uint32_t(log->index);
        row.startMs = log->start.toMilliseconds();
        row.listedDurationMs = log->durationMs;
        row.loaded = loaded.hasDuration(log->durationMs);
        row.noEnd = log->noEnd;
        row.tickable = TCommon::isLongEnoughMs(row.listedDurationMs) && !row.loaded;
        row.ticked = row.tickable;
        list.rows_.push_back(row);
    }
    return list;
}

LogList LogList::forSelection(const std::vector<NewHartwatchLog>& logs, const LoadedMeasurements& loaded,
                              const std::vector<SelectedLog>& selection, const StartCheck& isValidStart) {
    LogList list;
    list.rows_.reserve(logs.size());
    for (const NewHartwatchLog& log : logs) {
        LogRow row = rowOf(log, loaded);
        const auto chosen = std::find_if(selection.begin(), selection.end(),
                                         [&](const SelectedLog& pair) { return pair.id == log.id; });
        // The loaded mark was already settled in rowOf from the recorder's own start, so a changed
        // start does not alter it.
        if (chosen != selection.end())
            row.startMs = chosen->start.toMilliseconds();
        row.ticked = row.tickable && chosen != selection.end() && isValidStart(row.start());
        list.rows_.push_back(row);
    }
    list.sortByStart();
    return list;
}

std::optional<std::size_t> LogList::indexOf(std::uint32_t id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return i;
    }
    return std::nullopt;
}

void LogList::setTicked(std::size_t index, bool ticked) {
    LogRow& row = rows_.at(index);
    row.ticked = ticked && row.tickable;
}

void LogList::setAllTicked(bool ticked) {
    for (LogRow& row : rows_)
        row.ticked = ticked && row.tickable;
}

void LogList::editStart(std::size_t index, TDateTime start) {
    // The list is not sorted again, so indexes and grid rows stay matched during editing.
    rows_.at(index).startMs = start.toMilliseconds();
}

void LogList::shiftStarts(std::int32_t minutes) {
    // The product is taken in 64 bits, as 32 would overflow beyond 35791 minutes; a shift of 60
    // adds 3600000 ms. Shifts add up over calls.
    for (LogRow& row : rows_)
        row.startMs += std::int64_t(minutes) * 60000;
}

bool LogList::allStartsValid(const StartCheck& isValidStart) const {
    return std::all_of(rows_.begin(), rows_.end(),
                       [&](const LogRow& row) { return isValidStart(row.start()); });
}

// Unticked rows pass whatever their start, so with nothing ticked the answer is true.
bool LogList::tickedStartsValid(const StartCheck& isValidStart) const {
    return std::all_of(rows_.begin(), rows_.end(),
                       [&](const LogRow& row) { return !row.ticked || isValidStart(row.start()); });
}

std::vector<bool> LogList::invalidStarts(const StartCheck& isValidStart) const {
    std::vector<bool> invalid;
    invalid.reserve(rows_.size());
    for (const LogRow& row : rows_)
        invalid.push_back(!isValidStart(row.start()));
    return invalid;
}

bool LogList::hasTooShort() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const LogRow& row) {
        return !row.endsBeforeStart && !TCommon::isLongEnoughMs(row.listedDurationMs);
    });
}

std::vector<std::uint32_t> LogList::tickedIds() const {
    std::vector<std::uint32_t> ids;
    for (const LogRow& row : rows_) {
        if (row.ticked)
            ids.push_back(row.id);
    }
    return ids;
}

std::int64_t LogList::tickedSpanMs() const {
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const LogRow& row : rows_) {
        if (!row.ticked)
            continue;
        const std::int64_t end = row.startMs + row.listedDurationMs;
        // For ticked logs from 1000 to 1500 and from 3000 to 4000, first ends at 1000 and last at
        // 4000, a span of 3000 with the gap counted in. value_or lets the first ticked row set
        // both.
        first = std::min(first.value_or(row.startMs), row.startMs);
        last = std::max(last.value_or(end), end);
    }
    return first ? std::max<std::int64_t>(*last - *first, 0) : 0;
}

// Gives the pairs in the form forSelection takes, with starts as edited or shifted, so a selection
// can be carried into a new list.
std::vector<SelectedLog> LogList::tickedSelection() const {
    std::vector<SelectedLog> selection;
    for (const LogRow& row : rows_) {
        if (row.ticked)
            selection.push_back({row.id, row.start()});
    }
    return selection;
}

void LogList::sortByStart() {
    // A stable sort keeps logs with equal starts in the order they were added.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const LogRow& a, const LogRow& b) { return a.startMs < b.startMs; });
}
