#pragma once

#include "platform/vcl/Thread.h"
#include "webservice/ServiceFailure.h"
#include "workflows/association/ReplyGuard.h"
#include "workflows/sdfupload/SdfReader.h"
#include "workflows/sdfupload/SdfUploadServices.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace sdfupload {

// The SDF upload window's logic: starts the worker over the chosen files, sends each measurement
// it hands over through the service's asynchronous calls, lists the files that were not sent
// with the reason, and on the worker's end shows the final message.
class SdfUploadFlow {
public:
    // How the pass ended, as the final message says it.
    enum class Message { Aborted, Complete, CompleteWithSkipped, ServiceError };

    class View {
    public:
        virtual ~View() = default;
        virtual void setRemainingCount(int count) = 0;
        virtual void clearSkipped() = 0;
        // One row of the skipped list: the file name without its folder, the reason's text
        // identifier and the value for its "%s" (a line number), empty when it has none.
        virtual void addSkipped(const QString& fileName, const QString& reasonTextId,
                                const QString& value) = 0;
        // The progress view with Abort, or the skipped list with OK.
        virtual void showProgressMode(bool progress) = 0;
        // The poll of the worker's state.
        virtual void setTimerEnabled(bool enabled) = 0;
        // A modal box; cause is used for the service error only.
        virtual void showFinalMessage(Message message, const ServiceFailure& cause) = 0;
        virtual void closeWindow() = 0;
    };

    struct Environment {
        SdfUploadServices* services = nullptr;
        // Where zipped companions are extracted.
        QString tempRoot;
    };

    explicit SdfUploadFlow(View& view);
    ~SdfUploadFlow();
    SdfUploadFlow(const SdfUploadFlow&) = delete;
    SdfUploadFlow& operator=(const SdfUploadFlow&) = delete;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // The window is shown: the progress view and a new worker over the files for the person.
    void start(const QStringList& files, std::int64_t userId);
    // Abort: the worker stops at its next check; an upload under way is finished first.
    void abort();
    // The timer: once the worker has ended, its final message.
    void poll();
    // From start until poll has seen the worker's end.
    bool running() const { return reader_ != nullptr; }

    int remainingCount() const { return remaining_; }
    bool anySkipped() const { return anySkipped_; }

private:
    struct UploadCall;

    void onFileProcessed(const QString& filename, FileReadingResult result, std::size_t line);
    void onUpload(const SdfUploadPass::Records& records);
    void endPass(int state);

    View& view_;
    Environment environment_;
    vcl::ThreadPtr<SdfReader> reader_;
    std::int64_t userId_ = 0;
    int remaining_ = 0;
    bool anySkipped_ = false;
    ServiceFailure failure_;
    ReplyGuard replies_;
};

} // namespace sdfupload
