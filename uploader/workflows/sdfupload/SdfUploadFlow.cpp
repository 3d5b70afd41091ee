/*
 * Runs an upload pass from the window's side: start sets up the worker, its callbacks update the
 * view and pass measurements to the service, and poll collects its end. After onUpload the worker
 * waits until uploadEnded is called, so each path through that method has to lead there. A set
 * reader_ is what marks the flow as running.
 */
#include "workflows/sdfupload/SdfUploadFlow.h"

#include <QFileInfo>

namespace sdfupload {

// What one upload call writes into and reads from, alive until its continuation has gone.
struct SdfUploadFlow::UploadCall {
    std::int64_t userId = 0;
    SdfUploadPass::Records records;
};

SdfUploadFlow::SdfUploadFlow(View& view) : view_(view) {}

SdfUploadFlow::~SdfUploadFlow() {
    // The worker ends first, without waiting for an upload whose answer will be dropped: its last
    // reports still find the flow whole.
    if (reader_)
        reader_->cancelUploads();
    reader_.reset();
    replies_.reset();
}

void SdfUploadFlow::start(const QStringList& files, std::int64_t userId) {
    if (running())
        return;
    // Continuations of an earlier pass hold a plain pointer to its reader, so they are dropped
    // before a new one is made.
    replies_.reset();
    userId_ = userId;
    remaining_ = int(files.size());
    anySkipped_ = false;
    failure_ = {};
    view_.showProgressMode(true);
    view_.setRemainingCount(remaining_);
    view_.clearSkipped();

    reader_.reset(new SdfReader);
    // Files, folder and callbacks are all set before start(), as the worker uses them from then
    // on.
    reader_->files.assign(files.begin(), files.end());
    reader_->tempRoot = environment_.tempRoot;
    reader_->OnFileRead = [this](const QString& filename, FileReadingResult result, std::size_t line) {
        onFileProcessed(filename, result, line);
    };
    reader_->OnUpload = [this](const SdfUploadPass::Records& records) { onUpload(records); };
    reader_->start();
    view_.setTimerEnabled(true);
}

void SdfUploadFlow::abort() {
    if (reader_)
        reader_->terminate();
}

void SdfUploadFlow::poll() {
    if (!reader_ || !reader_->finished())
        return;
    // The state is taken before the reader goes, and the reader goes before the message, so
    // running() is already false while the modal box is open.
    const int state = reader_->state();
    view_.setTimerEnabled(false);
    reader_.reset();
    replies_.reset();
    endPass(state);
}

void SdfUploadFlow::endPass(int state) {
    switch (state) {
    case SdfUploadPass::Terminated:
        view_.showFinalMessage(Message::Aborted, {});
        view_.closeWindow();
        return;
    case SdfUploadPass::Finished:
        if (anySkipped_) {
            view_.showProgressMode(false);
            view_.showFinalMessage(Message::CompleteWithSkipped, {});
            return;
        }
        view_.showFinalMessage(Message::Complete, {});
        view_.closeWindow();
        return;
    default:
        // An upload failed, or the worker itself failed.
        view_.showFinalMessage(Message::ServiceError, failure_);
        view_.closeWindow();
        return;
    }
}

void SdfUploadFlow::onFileProcessed(const QString& filename, FileReadingResult result, std::size_t line) {
    // A file whose upload failed is not reported and stays in the count: if the second of three
    // fails, 2 remain.
    view_.setRemainingCount(--remaining_);
    if (result == FileReadingResult::Uploaded)
        return;
    anySkipped_ = true;
    view_.addSkipped(QFileInfo(filename).fileName(), reasonTextId(result),
                     line > 0 ? QString::number(line) : QString());
}

void SdfUploadFlow::onUpload(const SdfUploadPass::Records& records) {
    auto call = std::make_shared<UploadCall>();
    call->userId = userId_;
    call->records = records;
    SdfReader* reader = reader_.get();
    SdfUploadServices* services = environment_.services;
    const bool accepted =
        services && services->uploadMeasurements(
                        &call->userId, call->records.get(),
                        replies_.bind(call, [reader](UploadCall&) { reader->uploadEnded(true); }),
                        replies_.bind(call, [this, reader, services](UploadCall&) {
                            // The cause is stored before uploadEnded wakes the worker, whose end
                            // leads to the message that shows it.
                            failure_ = services->lastFailure();
                            reader->uploadEnded(false);
                        }));
    // A missing service or a call not accepted has to release the worker here, or it would go on
    // waiting.
    if (!accepted)
        reader->uploadEnded(false);
}

} // namespace sdfupload
