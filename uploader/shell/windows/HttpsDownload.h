#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

// One GET over https into memory, on libcurl. Only https is spoken (no other scheme, no redirects);
// the server's certificate and host name are verified against the system's store (or the test
// authority), TLS 1.2 at least. Bodies larger than the cap are refused. The environment's proxy
// variables are ignored: only the proxy given here is used.
class HttpsDownload {
public:
    struct Proxy {
        QString host; // empty: no proxy
        int port = 0;
        QString username;
        QString password;
    };

    struct Outcome {
        bool error = true;
        QString message;
    };

    HttpsDownload();
    ~HttpsDownload();
    HttpsDownload(const HttpsDownload&) = delete;
    HttpsDownload& operator=(const HttpsDownload&) = delete;

    void setUrl(const QString& url) { url_ = url; }
    void setProxy(const Proxy& proxy) { proxy_ = proxy; }
    // HTTP basic authentication, sent unasked, when either is not empty.
    void setCredentials(const QString& username, const QString& password);
    void setMaxBytes(qint64 maxBytes) { maxBytes_ = maxBytes; }
    // Called with the percentage received whenever it grows, only when the size is known.
    void setProgress(std::function<void(int percent)> progress) { progress_ = std::move(progress); }

    // Runs the request on the calling thread; the body goes into target. abort() from another
    // thread makes it return at once.
    Outcome run(QByteArray& target);

    // The first call ends a running request (or the next one); later calls do nothing.
    void abort();
    bool aborted() const { return aborted_; }

    // When data last arrived (or the request began): steady-clock milliseconds.
    qint64 lastActivityMs() const { return lastActivity_; }
    static qint64 nowMs();

    // Tests name the certificate authority of their loopback server; empty restores the system's.
    static void setTestCertificateAuthority(const QString& pemFile);

    static constexpr qint64 defaultMaxBytes = 256LL * 1024 * 1024;

private:
    struct Transfer;
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static int onProgress(void* transfer, long long total, long long now, long long, long long);
    void touch() { lastActivity_ = nowMs(); }

    QString url_;
    Proxy proxy_;
    QString username_;
    QString password_;
    qint64 maxBytes_ = defaultMaxBytes;
    std::function<void(int)> progress_;
    std::atomic<bool> aborted_{false};
    std::atomic<qint64> lastActivity_;
    std::mutex multiMutex_;
    void* multi_ = nullptr; // the running request's multi handle, guarded by multiMutex_
};
