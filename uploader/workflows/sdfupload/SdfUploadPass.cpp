/*
 * Takes the files one at a time through reading, upload and report, and starts the next only when
 * the service has answered for the last. The worker sleeps in upload while uploadEnded or
 * cancelUploads changes the flags shared under uploadMutex_ and wakes it.
 */
#include "workflows/sdfupload/SdfUploadPass.h"

namespace sdfupload {

void SdfUploadPass::uploadEnded(bool sent) {
    {
        const std::lock_guard lock(uploadMutex_);
        // Only the first answer to an upload counts; a repeated one changes nothing.
        if (!waitingForUpload_)
            return;
        waitingForUpload_ = false;
        uploadSent_ = sent;
    }
    uploadChanged_.notify_all();
}

void SdfUploadPass::cancelUploads() {
    {
        const std::lock_guard lock(uploadMutex_);
        // Nothing here clears this flag, so later uploads fail at once.
        cancelled_ = true;
    }
    uploadChanged_.notify_all();
}

int SdfUploadPass::run(const WorkerHooks& hooks) {
    status_ = Running;
    bool failed = false;
    const ::SdfReader::TerminateCheck terminated = [&hooks] { return hooks.isTerminated(); };
    for (const QString& path : files) {
        if (hooks.isTerminated())
            break;
        SdfFileReading reading = readSdfFile(path, tempRoot, terminated);
        if (reading.stopped)
            break;
        if (reading.result == FileReadingResult::Uploaded) {
            auto records = std::make_shared<std::vector<IbiDataElement>>();
            records->push_back(std::move(reading.record));
            if (!upload(records, hooks)) {
                failed = true;
                break;
            }
        }
        report(path, reading, hooks);
    }
    // A stop request outranks a failed upload.
    status_ = hooks.isTerminated() ? Terminated : failed ? UploadFailed : Finished;
    return status_;
}

bool SdfUploadPass::upload(const Records& records, const WorkerHooks& hooks) {
    {
        const std::lock_guard lock(uploadMutex_);
        if (cancelled_ || !OnUpload)
            return false;
        // Raised before OnUpload, because the answer may come within that call. The lock is
        // released first, since uploadEnded takes the same mutex.
        waitingForUpload_ = true;
        uploadSent_ = false;
    }
    hooks.runSynchronized([&] { OnUpload(records); });
    std::unique_lock lock(uploadMutex_);
    // The condition is tested before sleeping, so an answer that has already come is not missed.
    uploadChanged_.wait(lock, [this] { return !waitingForUpload_ || cancelled_; });
    waitingForUpload_ = false;
    return uploadSent_ && !cancelled_;
}

void SdfUploadPass::report(const QString& path, const SdfFileReading& reading, const WorkerHooks& hooks) {
    if (OnFileRead)
        hooks.runSynchronized([&] { OnFileRead(path, reading.result, reading.line); });
}

} // namespace sdfupload
