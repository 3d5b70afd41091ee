#pragma once

#include "files/SdfExportPass.h"
#include "recorders/DataMerger.h"
#include "recorders/IbiDataElement.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Recorder reading: the acceleration backups of a read, written while the recorder is still being
// read. Each log read is handed over at once and joined to the run before it as the merge will
// join it (when the merge was decided before the read); a worker writes the run's rows into its
// archive. The export then takes, per result, the archive of the run that became that result;
// what no result takes is dropped with its name.
class StreamedBackups {
public:
    // merge and limit as the merge after the read will use them; folder as the export's.
    StreamedBackups(QString folder, bool merge, TDateTime limit);
    ~StreamedBackups();
    StreamedBackups(const StreamedBackups&) = delete;
    StreamedBackups& operator=(const StreamedBackups&) = delete;

    // The next log read, in read order.
    void add(IbiDataElement log);
    // No more logs come.
    void close();
    // Once every log is written (after close()): the archive of the run that became record (same
    // start, duration, accelerometer settings and samples), or none. Safe on any thread.
    std::optional<PreparedArchive> take(const IbiDataElement& record);

private:
    struct Run {
        IbiDataElement shape; // start, duration and accelerometer settings as merged
        IbiDataElement last;  // the last log joined
        std::size_t samples = 0;
        QString base;
        std::unique_ptr<CsvArchiveStream> archive;
    };

    void work();
    void addToRuns(const IbiDataElement& log);
    void startRun(const IbiDataElement& log);
    // Drops the run's archive and gives its name back.
    void drop(Run& run);

    const QString folder_;
    const bool merge_;
    DataMerger merger_;
    std::vector<Run> runs_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<IbiDataElement> queue_;
    bool closed_ = false;
    bool stopping_ = false;
    bool written_ = false;
    std::thread worker_;
};
