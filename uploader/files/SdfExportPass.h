#pragma once

#include "files/CSVExporter.h"
#include "files/WorkerHooks.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A record's acceleration archive written ahead of the export, under a base path already claimed
// for the record's files.
struct PreparedArchive {
    QString base;
    std::unique_ptr<CsvArchiveStream> archive;
};

// Writes measurement records as files, as the threaded SDF export runs it: per record an SDF file
// named folder/prefix_dd_mm_yyyy_hh_nn_ss.sdf and, with accelerometer samples, the zipped
// acceleration file beside it. A name that this program already wrote in this run, or that a
// file on the disk has, gets "_2", "_3", ... before its extension, so records that start in the
// same second all keep their files and no file is written over.
class SdfExportPass {
public:
    enum Status : int { Created = 0, Running = 1, Finished = 2, SomeFilesFailed = 3 };

    SdfExportPass() = default;
    virtual ~SdfExportPass() = default;
    SdfExportPass(const SdfExportPass&) = delete;
    SdfExportPass& operator=(const SdfExportPass&) = delete;

    // The caller keeps the records alive and unchanged until the run has ended.
    const std::vector<IbiDataElement>* items = nullptr;
    QString folder; // must exist
    QString prefix; // may be empty
    // Run on the user-interface thread with the percentage done: 0 first, then after each record.
    std::function<void(const double& progress)> OnProgress;
    // Called on the run's thread per record with samples: the archive already written for it, or
    // none to write it here.
    std::function<std::optional<PreparedArchive>(const IbiDataElement& record)> preparedArchive;

    int status() const { return status_; }
    double progress() const { return progress_; }
    // Files that could not be written, read after the run.
    const QStringList& failedFiles() const { return failedFiles_; }
    // Files the run wrote (a text file kept in place of its archive among them), read after it.
    const QStringList& writtenFiles() const { return writtenFiles_; }
    // After the run: removes the files it wrote, for a save that failed as a whole, and gives
    // their names back.
    void removeWrittenFiles();

    // Writes every record unless termination is requested between two; returns the final status:
    // 2 when every file was written, 3 when some failed (failedFiles() names them).
    int run(const WorkerHooks& hooks);

    // The base path (no extension) of a record's files.
    static QString basePath(const QString& folder, const QString& prefix, TDateTime start);
    // The absolute base path the next record with this start gets, now taken; release() gives
    // back one whose files were never written.
    static QString claimBasePath(const QString& folder, const QString& prefix, TDateTime start);
    static void releaseBasePath(const QString& base);

private:
    void exportRecord(const IbiDataElement& record);
    void reportProgress(const WorkerHooks& hooks);

    std::atomic<int> status_{Created};
    std::atomic<double> progress_{0.0};
    QStringList failedFiles_;
    QStringList writtenFiles_;
    QStringList claimedBases_;
};
