#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace testsupport {

// A listening socket on 127.0.0.1 (an ephemeral port) that serves each connection on its own
// thread until stop(), which wakes every waiting connection and joins them all.
class LoopbackListener {
public:
    explicit LoopbackListener(std::function<void(int fd)> serve);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // Becomes readable when the listener stops.
    int stopFd() const { return stopPipe_[0]; }
    // Owners whose serve function uses their members call this first in their destructor.
    void stop();

private:
    std::function<void(int)> serve_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// An https server on 127.0.0.1 (an ephemeral port) for download tests, serving the key and
// certificate of one PEM file (see TestCertificates). Each path answers as its
// route says; unknown paths get 404. Every request is recorded. Connections that stall are held
// open until the client goes away or the server stops.
class LoopbackHttpsServer {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        bool chunked = false;        // Transfer-Encoding: chunked instead of Content-Length
        qint64 stallAfterBytes = -1; // stop sending after this many body bytes
    };

    struct Request {
        std::string line;    // "GET /path HTTP/1.1"
        std::string headers; // the header lines as received
    };

    explicit LoopbackHttpsServer(const std::string& pemFile);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int port() const { return listener_.port(); }
    // https://<host>:<port><path>
    QString url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;
    void route(const std::string& path, Route route);
    std::vector<Request> requests() const;

private:
    void serve(int fd);
    void respond(SSL* ssl, int fd, const std::string& path);
    // Waits until the client closes the connection or the server stops.
    void holdOpen(int fd);

    SSL_CTX* context_ = nullptr;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    LoopbackListener listener_;
};

// A forwarding proxy on 127.0.0.1 that serves CONNECT tunnels to 127.0.0.1 only and records each
// CONNECT request with its headers.
class LoopbackConnectProxy {
public:
    LoopbackConnectProxy();
    ~LoopbackConnectProxy();
    LoopbackConnectProxy(const LoopbackConnectProxy&) = delete;
    LoopbackConnectProxy& operator=(const LoopbackConnectProxy&) = delete;

    int port() const { return listener_.port(); }
    std::vector<LoopbackHttpsServer::Request> requests() const;

private:
    void tunnel(int client);

    mutable std::mutex mutex_;
    std::vector<LoopbackHttpsServer::Request> requests_;
    LoopbackListener listener_;
};

} // namespace testsupport
