/*
 * Turns read logs into measurement records and prepares them for handing on. The element functions
 * give each record the start its row in the list shows. A ResultBuilder works on such records on
 * its own thread: it takes runs already merged by StreamedBackups, merges its input itself, or
 * passes the input through, and then filters if asked. The filter remembers dropped records by
 * start, from which droppedResultsMessageId chooses a text.
 */
#include "recorders/reading/ReadResults.h"

#include "recorders/DataMerger.h"
#include "recorders/reading/StreamedBackups.h"
#include "shell/common/TCommon.h"

#include <algorithm>

std::vector<IbiDataElement> elementsFromReadLogs(const std::vector<std::unique_ptr<NewHartwatchLog>>& read,
                                                 const LogList& list) {
    std::vector<IbiDataElement> elements;
    elements.reserve(read.size());
    for (const auto& log : read)
        elements.push_back(elementFromReadLog(*log, list));
    return elements;
}

IbiDataElement elementFromReadLog(const NewHartwatchLog& log, const LogList& list) {
    const auto index = list.indexOf(log.id);
    return elementFromReadLog(log, index ? list.row(*index).start() : log.start);
}

IbiDataElement elementFromReadLog(const NewHartwatchLog& log, TDateTime start) {
    IbiDataElement element;
    element.start = start;
    element.duration = log.durationMs;
    element.rr = log.rr;
    // Both sample pointers are dereferenced, so neither may be null, even for a log without
    // samples.
    if (!log.acc16->empty() || !log.acc8->empty()) {
        element.acc16bit = log.is14Bit;
        element.gScale = log.gRange;
        element.accInterval = log.accInterval;
        if (!log.acc16->empty())
            element.acc16Samples = log.acc16;
        if (!log.acc8->empty())
            element.acc8Samples = log.acc8;
    }
    return element;
}

DroppedResults filterResults(std::vector<IbiDataElement>& results, const LoadedMeasurements& loaded) {
    DroppedResults dropped;
    std::vector<IbiDataElement> kept;
    kept.reserve(results.size());
    for (IbiDataElement& result : results) {
        // The loaded check comes first, so a record that is both short and already on the service
        // is listed once, under loaded.
        if (loaded.hasDuration(result.duration))
            dropped.loaded.push_back(result.start);
        else if (TCommon::isLongEnoughMs(result.duration))
            kept.push_back(std::move(result));
        else
            dropped.tooShort.push_back(result.start);
    }
    // Stable, so records starting in the same millisecond stay in their incoming order.
    std::stable_sort(kept.begin(), kept.end(), [](const IbiDataElement& a, const IbiDataElement& b) {
        return a.start.toMilliseconds() < b.start.toMilliseconds();
    });
    results = std::move(kept);
    return dropped;
}

QString droppedResultsMessageId(std::size_t resultsLeft, const DroppedResults& dropped) {
    const bool tooShort = !dropped.tooShort.empty();
    const bool loaded = !dropped.loaded.empty();
    if (resultsLeft > 0) {
        if (tooShort && loaded)
            return QStringLiteral("form_dezuriv_reader_text26");
        if (tooShort)
            return QStringLiteral("form_dezuriv_reader_text24");
        if (loaded)
            return QStringLiteral("form_dezuriv_reader_text25");
        return {};
    }
    if (tooShort && loaded)
        return QStringLiteral("form_dezuriv_reader_text23");
    if (tooShort)
        return QStringLiteral("form_dezuriv_reader_text21");
    return QStringLiteral("form_dezuriv_reader_text22");
}

ResultBuilder::~ResultBuilder() {
    // Execute uses this class's members, which are destroyed before the base destructor runs, so
    // the wait has to happen here.
    waitFor();
}

void ResultBuilder::Execute() {
    if (streamed) {
        // Blocks until the streamed worker has finished, so the backups must be closed or this
        // thread keeps waiting.
        std::optional<std::vector<IbiDataElement>> merged = streamed->takeMerged(streamedCount);
        if (!merged) {
            // Leaves before the filter, so results and dropped stay as they were.
            setState(Failed);
            return;
        }
        results = std::move(*merged);
    } else if (merge) {
        DataMerger merger;
        merger.limit = limit;
        merger.input = std::move(input);
        merger.merge();
        results = std::move(merger.output);
    } else {
        results = std::move(input);
    }
    if (filter == ResultFilter::DropLoadedAndShort)
        dropped = filterResults(results, loaded);
}
