#pragma once

#include "platform/vcl/Thread.h"
#include "shell/windows/HttpsDownload.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// The installer download's worker: one https GET into the owner's buffer. Progress and the
// completion are posted to the user-interface thread through the context object and dropped when
// it is gone first. The owner (the context) keeps the worker and frees it, which aborts and waits
// for the run, before it goes itself.
class TDownloadThread : public vcl::Thread {
public:
    using ProgressEvent = std::function<void(int percent)>;
    using CompleteEvent = std::function<void(const QString& message, bool error)>;

    explicit TDownloadThread(QObject* context);
    ~TDownloadThread() override;

    void setUrl(const QString& url) { url_ = url; }
    // The buffer must stay alive and untouched until the completion arrived or the run ended.
    void setTargetStream(QByteArray* stream) { stream_ = stream; }
    void setCredentials(const QString& username, const QString& password);
    void setProxy(const QString& host, int port, const QString& username, const QString& password);
    void setMaxBytes(qint64 maxBytes) { download_.setMaxBytes(maxBytes); }

    // Set before start(); run on the user-interface thread.
    ProgressEvent OnProgress;
    CompleteEvent OnComplete;

    // Any thread; the first call ends the request, later calls do nothing.
    void abort() { download_.abort(); }
    qint64 lastActivityMs() const { return download_.lastActivityMs(); }

protected:
    void Execute() override;

private:
    void complete(const QString& message, bool error);

    QObject* context_;
    QString url_;
    QByteArray* stream_ = nullptr;
    HttpsDownload download_;
};
