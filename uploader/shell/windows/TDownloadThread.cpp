/*
 * Runs one download on a worker thread and reports back by posting copies of the owner's callbacks
 * to the user-interface thread. Inputs that cannot be used also end in a completion with an error.
 */
#include "shell/windows/TDownloadThread.h"

#include "platform/vcl/UiThread.h"

TDownloadThread::TDownloadThread(QObject* context) : context_(context) {}

// The abort comes first; otherwise the wait would last as long as the transfer.
TDownloadThread::~TDownloadThread() {
    abort();
    waitFor();
}

void TDownloadThread::setCredentials(const QString& username, const QString& password) {
    download_.setCredentials(username, password);
}

void TDownloadThread::setProxy(const QString& host, int port, const QString& username,
                               const QString& password) {
    download_.setProxy({host, port, username, password});
}

void TDownloadThread::complete(const QString& message, bool error) {
    if (CompleteEvent event = OnComplete; event)
        vcl::postToUiThread([event, message, error] { event(message, error); }, context_);
}

void TDownloadThread::Execute() {
    if (url_.isEmpty())
        return complete(QStringLiteral("Invalid url!"), true);
    if (!stream_)
        return complete(QStringLiteral("Null file pointer!"), true);
    // The posted calls capture the callback and context, not this, so they stay valid after the
    // worker is freed.
    if (ProgressEvent event = OnProgress) {
        QObject* context = context_;
        download_.setProgress([event, context](int percent) {
            vcl::postToUiThread([event, percent] { event(percent); }, context);
        });
    }
    QString address = url_;
    download_.setUrl(address.replace(u' ', QStringLiteral("%20")));
    const HttpsDownload::Outcome outcome = download_.run(*stream_);
    complete(outcome.message, outcome.error);
}
