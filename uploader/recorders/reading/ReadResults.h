#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/NewHartwatchRecords.h"
#include "recorders/reading/LogList.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <memory>
#include <vector>

// Recorder reading: from the logs a reader window read to the measurements it hands on.

// One log read as a measurement record with the given start, sharing the series read; the
// accelerometer settings only when it has samples.
IbiDataElement elementFromReadLog(const NewHartwatchLog& log, TDateTime start);

// One log read as a measurement record with the start its row shows (its own when it has none).
IbiDataElement elementFromReadLog(const NewHartwatchLog& log, const LogList& list);

// The logs read, in read order, as measurement records; each takes the start its row shows (so
// corrections and edits apply) and shares the series read.
std::vector<IbiDataElement> elementsFromReadLogs(const std::vector<std::unique_ptr<NewHartwatchLog>>& read,
                                                 const LogList& list);

// The results the filter dropped, by where each starts: those shorter than a loadable
// measurement, and those the service already holds.
struct DroppedResults {
    std::vector<TDateTime> tooShort;
    std::vector<TDateTime> loaded;
};

// Drops what the service already holds (same duration to the millisecond) and what is shorter
// than a loadable measurement; the rest is sorted by start.
DroppedResults filterResults(std::vector<IbiDataElement>& results, const LoadedMeasurements& loaded);

// The text identifier of the message that tells the user what was dropped; empty for none.
QString droppedResultsMessageId(std::size_t resultsLeft, const DroppedResults& dropped);

// Whether the builder drops what filterResults drops, or leaves the refusal to its owner.
enum class ResultFilter { DropLoadedAndShort, KeepAll };

class StreamedBackups;

// Merges (when decided) and filters the read logs on a worker, so that long recordings never
// hold up the user-interface thread. Ends in state 2 (or 3, see streamed).
class ResultBuilder : public vcl::Thread {
public:
    ~ResultBuilder() override;

    std::vector<IbiDataElement> input;
    bool merge = false;
    // Where the logs were merged as they were read (closed, outliving the run) and how many were
    // handed to it: its runs are then the results, and input and merge are not read. None: the
    // input is merged when merge is set. Ends in state 3 when the runs are not all there.
    StreamedBackups* streamed = nullptr;
    std::size_t streamedCount = 0;
    ResultFilter filter = ResultFilter::DropLoadedAndShort;
    TDateTime limit;
    LoadedMeasurements loaded;

    std::vector<IbiDataElement> results;
    DroppedResults dropped;

protected:
    void Execute() override;
};
