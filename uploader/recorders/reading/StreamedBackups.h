#pragma once

#include "files/SdfExportPass.h"
#include "recorders/DataMerger.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Recorder reading: the merge and the acceleration backups of a read, done while the recorder is
// still being read. Each log read is handed over at once; when the merge was decided before the
// read, a worker joins it to the run before it as DataMerger::merge() does and writes the run's
// rows into its archive. After the read the results take the joined runs, and the export takes,
// per result, the archive of the run that became that result; what no result takes is dropped
// with its name.
class StreamedBackups {
public:
    // merge and limit as the merge after the read will use them; folder as the export's;
    // expectedSpanMs, from the first log's start to the last one's end as listed, sizes the joined
    // series.
    StreamedBackups(QString folder, bool merge, TDateTime limit, std::int64_t expectedSpanMs = 0);
    ~StreamedBackups();
    StreamedBackups(const StreamedBackups&) = delete;
    StreamedBackups& operator=(const StreamedBackups&) = delete;

    // The next log read, in read order.
    void add(IbiDataElement log);
    // No more logs come.
    void close();
    // Whether the logs are merged as they come. Then the logs' series are held here once handed
    // over, and takeMerged() gives the results whether or not any logs were joined.
    bool merges() const { return merge_; }
    // Once every log is in (after close()): DataMerger::merge()'s output for the logs added, when
    // they were merged and exactly count were added; none otherwise. Taken once.
    std::optional<std::vector<IbiDataElement>> takeMerged(std::size_t count);
    // Once every log is written (after close()): the archive of the run that became record (same
    // start, duration, accelerometer settings and samples), or none. Safe on any thread.
    std::optional<PreparedArchive> take(const IbiDataElement& record);

private:
    struct Run {
        IbiDataElement shape;  // start, duration and accelerometer settings as merged; no series
        IbiDataElement merged; // the logs joined; the first log itself while it is alone
        IbiDataElement last;   // the last log joined, kept to compare the next one with
        std::size_t logs = 1;
        std::size_t samples = 0;
        QString base;
        std::unique_ptr<CsvArchiveStream> archive;
    };

    void work();
    // Waits until every log handed over is in; false when stopping.
    bool waitWritten(std::unique_lock<std::mutex>& lock);
    void addToRuns(const IbiDataElement& log);
    void startRun(const IbiDataElement& log);
    // Drops the run's archive and gives its name back.
    void drop(Run& run);

    const QString folder_;
    const bool merge_;
    const std::int64_t expectedSpanMs_;
    DataMerger merger_;
    std::size_t added_ = 0;
    bool mergedTaken_ = false;
    std::vector<Run> runs_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<IbiDataElement> queue_;
    bool closed_ = false;
    bool stopping_ = false;
    bool written_ = false;
    std::thread worker_;
};
