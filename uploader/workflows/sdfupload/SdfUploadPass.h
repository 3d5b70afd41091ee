#pragma once

#include "files/WorkerHooks.h"
#include "workflows/sdfupload/SdfFileReading.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sdfupload {

// One SDF upload as its worker runs it: reads and checks each file in order, hands each
// measurement to the window for sending and waits until the window reports the call's end, and
// tells the window of every file it has dealt with. One file is in memory at a time.
class SdfUploadPass {
public:
    enum Status : int { Created = 0, Running = 1, Finished = 2, UploadFailed = 3, Terminated = 4 };
    using Records = std::shared_ptr<const std::vector<IbiDataElement>>;

    SdfUploadPass() = default;
    virtual ~SdfUploadPass() = default;
    SdfUploadPass(const SdfUploadPass&) = delete;
    SdfUploadPass& operator=(const SdfUploadPass&) = delete;

    std::vector<QString> files;
    // Where zipped companions are extracted, each into a private folder of its own.
    QString tempRoot;
    // Run on the user-interface thread once per file read, with its path, result and the line the
    // result names (0 for none); a file whose upload failed, and files after it, are not reported.
    std::function<void(const QString& filename, FileReadingResult result, std::size_t line)> OnFileRead;
    // Run on the user-interface thread with the one measurement of a file to send. The pass waits
    // until uploadEnded() is called (possibly inside this call); a terminate request does not end
    // that wait, so a running upload is always finished first.
    std::function<void(const Records& records)> OnUpload;

    // Ends the wait for an upload: sent tells whether the measurement reached the service.
    void uploadEnded(bool sent);
    // Ends any present and future wait as a failed upload (the owner is going away).
    void cancelUploads();

    int status() const { return status_; }

    // The whole pass; returns the final status (2, 3 or 4).
    int run(const WorkerHooks& hooks);

private:
    bool upload(const Records& records, const WorkerHooks& hooks);
    void report(const QString& path, const SdfFileReading& reading, const WorkerHooks& hooks);

    std::atomic<int> status_{Created};
    std::mutex uploadMutex_;
    std::condition_variable uploadChanged_;
    bool waitingForUpload_ = false;
    bool uploadSent_ = false;
    bool cancelled_ = false;
};

} // namespace sdfupload
