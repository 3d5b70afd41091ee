/*
 * Reads the recorder for the logged-in account, passes the logs to the upload and erases the
 * recorder once that succeeds. Each step leaves bound() closures with the reader or the upload,
 * and these carry the flow on. The results pointer refers to the reader's own storage, so the
 * reader is not reset while an upload is pending, and finish() clears the pointer.
 */
#include "workflows/single/TSingleUserHandler.h"

#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "workflows/single/AccountUpload.h"
#include "workflows/single/FlowReporting.h"

TSingleUserHandler::TSingleUserHandler(const Environment& environment)
    : environment_(environment), self_(std::make_shared<TSingleUserHandler*>(this)) {}

TSingleUserHandler::~TSingleUserHandler() = default;

// The closure holds a weak reference to self_, whose only lasting owner is this object, so
// destroying the handler turns every closure still held by the reader, the upload or the
// dispatcher into a no-op.
std::function<void()> TSingleUserHandler::bound(void (TSingleUserHandler::*method)()) {
    std::weak_ptr<TSingleUserHandler*> self = self_;
    return [self, method] {
        if (const auto handler = self.lock())
            ((*handler)->*method)();
    };
}

void TSingleUserHandler::start() {
    results = nullptr;
    beginRead();
}

void TSingleUserHandler::beginRead() {
    TIbiDeviceReader& reader = *environment_.reader;
    reader.OnTransferFailed = bound(&TSingleUserHandler::onTransferFailed);
    reader.OnTransferComplete = bound(&TSingleUserHandler::onTransferComplete);
    reader.transferData(0, environment_.userName ? environment_.userName() : QString(), false);
}

// Reached when the header request fails. A read that fails in the reader window arrives through
// onTransferComplete with TransferFailed instead.
void TSingleUserHandler::onTransferFailed() {
    environment_.reader->reset();
    environment_.messages->webServiceError();
    finish();
}

void TSingleUserHandler::onTransferComplete() {
    TIbiDeviceReader& reader = *environment_.reader;
    switch (reader.transferResult) {
    case TIbiDeviceReader::TransferFailed:
        environment_.messages->connectionProblem(reader.getDeviceTypeName());
        reader.reset();
        finish();
        break;
    case TIbiDeviceReader::ClosedWithOk:
        results = reader.getResultsVector();
        if (results && !results->empty()) {
            upload();
            break;
        }
        // Nothing is stored, so nothing is erased.
        if (reader.eraseRequested)
            environment_.messages->nothingLoadedNothingErased();
        reader.reset();
        finish();
        break;
    case TIbiDeviceReader::ClosedOtherwise:
        reader.reset();
        finish();
        break;
    default:
        break;
    }
}

void TSingleUserHandler::upload() {
    TIbiDeviceReader& reader = *environment_.reader;
    // Kept in a member because the upload receives its address, which a local would lose when this
    // method returns.
    deviceSerial = reader.getDeviceSerial();
    const bool started = environment_.upload->start(
        &deviceSerial, reader.getDeviceMajorVersion(), reader.getDeviceMinorVersion(), results,
        bound(&TSingleUserHandler::onUploadSucceeded), bound(&TSingleUserHandler::onUploadFailed));
    // A refused start sends nothing and calls nothing back: the flow ends as a failed upload
    // instead of waiting under the progress window for ever.
    if (!started) {
        // Posted so that the failure arrives after this call, as a real answer would. The progress
        // window has not been shown by then, so onUploadFailed closes it without a preceding show.
        environment_.dispatcher->post(bound(&TSingleUserHandler::onUploadFailed));
        return;
    }
    environment_.progress->show(QStringLiteral("gen_application_name"), QStringLiteral("form_main_text1"));
}

void TSingleUserHandler::onUploadSucceeded() {
    environment_.progress->close();
    // The erase needs the device that the reset below forgets.
    environment_.reader->deleteLogs();
    environment_.reader->reset();
    environment_.messages->uploadCompleted();
    finish();
}

void TSingleUserHandler::onUploadFailed() {
    environment_.progress->close();
    environment_.reader->reset();
    environment_.messages->webServiceError();
    finish();
}

void TSingleUserHandler::finish() {
    results = nullptr;
    if (OnFinished)
        environment_.dispatcher->post(OnFinished);
}
