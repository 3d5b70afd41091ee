/*
 * Provides an HTTPS server with scripted answers and a CONNECT proxy, both built on a listener
 * that runs a callback per connection on its own thread. The stop pipe holds them together: stop()
 * writes one byte that nobody reads, so the read end stays readable and wakes all the threads that
 * poll it. The callbacks therefore wait on stopFd() beside their sockets, and the owners stop the
 * listener before anything the callbacks use goes away. A mutex in each owner guards what its
 * threads share with the test.
 */
#include "testsupport/LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Binds to port 0, left so by the zeroed address, and reads the port the system chose back into
// the same structure. Throws when a step fails.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits for fd to become readable; false when the stop pipe fired first.
bool waitReadable(int fd, int stopFd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            return false;
        // Tested before fd, so a stop wins when both are ready.
        if (fds[1].revents)
            return false;
        // Any event counts, a hang-up or an error included; the caller's next read then reports
        // it.
        if (fds[0].revents)
            return true;
    }
}

// Reads up to the blank line that ends the header; reader(buffer, size) returns the count read.
template <typename Reader> bool readHeader(Reader reader, std::string& header) {
    char buffer[1024];
    // The whole text is searched each time because the blank line may be split between two reads.
    // Bytes that arrive after it in the same read stay in header, and parseRequest leaves them
    // out.
    while (header.find("\r\n\r\n") == std::string::npos) {
        const int n = reader(buffer, static_cast<int>(sizeof buffer));
        if (n <= 0 || header.size() > 65536)
            return false;
        header.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Expects a header that readHeader has accepted. For "GET /a HTTP/1.1\r\nHost: b\r\n\r\n" lineEnd
// is 15 and the blank line starts at 24, so headers gets the 7 characters "Host: b".
LoopbackHttpsServer::Request parseRequest(const std::string& header) {
    const std::size_t lineEnd = header.find("\r\n");
    return {header.substr(0, lineEnd), header.substr(lineEnd + 2, header.find("\r\n\r\n") - lineEnd - 2)};
}

// One call is enough: on a blocking socket SSL_write returns success only after writing
// everything, unless partial writes are enabled. Empty data is kept away from it because a zero
// length is undefined there.
bool sendAll(SSL* ssl, const std::string& data) {
    return data.empty() ||
           SSL_write(ssl, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
}

bool sendAllPlain(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error. The proxy never calls
        // serverContext, so it cannot count on SIGPIPE being ignored.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

SSL_CTX* serverContext(const std::string& pemFile) {
    // Writing to a client that has gone must fail, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, pemFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, pemFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        // SSL_CTX_free accepts null, so this also covers a context that was never created.
        SSL_CTX_free(context);
        throw std::runtime_error("cannot load the test certificate");
    }
    return context;
}

} // namespace

// The pipe and the socket exist before the thread that polls them starts. The serve callback owns
// the descriptor it is given and has to close it.
LoopbackListener::LoopbackListener(std::function<void(int)> serve) : serve_(std::move(serve)) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    listener_ = listenOnLoopback(port_);
    acceptor_ = std::thread([this] {
        while (waitReadable(listener_, stopPipe_[0])) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // A client that stops half-way through a handshake cannot hold the server forever.
            const timeval limit{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            const std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] { serve_(fd); });
        }
    });
}

LoopbackListener::~LoopbackListener() {
    // The descriptors may be closed only after the threads that poll them are joined.
    stop();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void LoopbackListener::stop() {
    // Makes a second call harmless, as when an owner has stopped the listener and its destructor
    // follows.
    if (!acceptor_.joinable())
        return;
    const char byte = 1;
    (void)!::write(stopPipe_[1], &byte, 1);
    // The acceptor goes first; after that connections_ cannot grow and can be walked without the
    // lock.
    acceptor_.join();
    for (std::thread& connection : connections_)
        connection.join();
    connections_.clear();
}

// The listener is the last member, so the context, mutex and routes are ready when its thread
// accepts the first connection.
LoopbackHttpsServer::LoopbackHttpsServer(const std::string& pemFile)
    : context_(serverContext(pemFile)), listener_([this](int fd) { serve(fd); }) {}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // Connection threads still use context_ until they are joined.
    listener_.stop();
    SSL_CTX_free(context_);
}

QString LoopbackHttpsServer::url(const QString& path, const QString& host) const {
    // The path is filled in last, so a percent sequence in it, as in "/a%20b", is not taken for a
    // place marker.
    return QStringLiteral("https://%1:%2%3").arg(host).arg(listener_.port()).arg(path);
}

// Replaces an earlier route for the same path. The match is on the exact request target, any query
// string included.
void LoopbackHttpsServer::route(const std::string& path, Route route) {
    const std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

std::vector<LoopbackHttpsServer::Request> LoopbackHttpsServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpsServer::serve(int fd) {
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    std::string header;
    const auto reader = [&](char* buffer, int size) {
        // Bytes that OpenSSL has already decrypted no longer make the socket readable, so polling
        // for them could wait for ever. The -1 on a stop makes readHeader give up.
        if (SSL_pending(ssl) == 0 && !waitReadable(fd, listener_.stopFd()))
            return -1;
        return SSL_read(ssl, buffer, size);
    };
    // A failed handshake or an incomplete header records nothing and gets no answer. Each
    // connection serves one request.
    if (waitReadable(fd, listener_.stopFd()) && SSL_accept(ssl) == 1 && readHeader(reader, header)) {
        const Request request = parseRequest(header);
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // In "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and ends before
        // the space at 6.
        const std::size_t pathStart = request.line.find(' ') + 1;
        respond(ssl, fd, request.line.substr(pathStart, request.line.find(' ', pathStart) - pathStart));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(fd);
}

void LoopbackHttpsServer::respond(SSL* ssl, int fd, const std::string& path) {
    Route route;
    {
        // The route is copied so that sending happens without the lock, and a stalled client does
        // not block route() or other connections.
        const std::lock_guard lock(mutex_);
        const auto found = routes_.find(path);
        route = found != routes_.end() ? found->second : Route{404, "Not found"};
    }
    const std::string reason = route.status == 200 ? "OK" : route.status == 404 ? "Not Found" : "Error";
    std::string head =
        "HTTP/1.1 " + std::to_string(route.status) + ' ' + reason + "\r\nConnection: close\r\n";
    // The length announced is that of the full body even when the route stalls, so the client goes
    // on waiting for the rest.
    head += route.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                          : "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    if (!sendAll(ssl, head + "\r\n"))
        return;
    // A stall at 5000 in a body of 10000 sends pieces of 4096 and 904 bytes. A stall at 0 sends
    // the header alone, and one beyond the body sends it all but still holds the connection.
    const qint64 toSend = route.stallAfterBytes >= 0
                              ? std::min<qint64>(route.stallAfterBytes, route.body.size())
                              : route.body.size();
    constexpr qint64 piece = 4096;
    for (qint64 sent = 0; sent < toSend; sent += piece) {
        const std::string data = route.body.mid(sent, std::min(piece, toSend - sent)).toStdString();
        if (route.chunked) {
            char size[32];
            // The chunk size is hexadecimal: a full piece of 4096 bytes is announced as 1000.
            std::snprintf(size, sizeof size, "%zx\r\n", data.size());
            if (!sendAll(ssl, size + data + "\r\n"))
                return;
        } else if (!sendAll(ssl, data)) {
            return;
        }
    }
    // Returns before the closing chunk, so a stalled chunked body stays unfinished.
    if (route.stallAfterBytes >= 0)
        return holdOpen(fd);
    // A chunk of size zero ends the body.
    if (route.chunked)
        sendAll(ssl, "0\r\n\r\n");
}

void LoopbackHttpsServer::holdOpen(int fd) {
    char buffer[256];
    // Readable means data (ignored) or the client's close.
    while (waitReadable(fd, listener_.stopFd()))
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
}

LoopbackConnectProxy::LoopbackConnectProxy() : listener_([this](int fd) { tunnel(fd); }) {}

LoopbackConnectProxy::~LoopbackConnectProxy() {
    // Joins the tunnel threads while the mutex and the request list still exist.
    listener_.stop();
}

std::vector<LoopbackHttpsServer::Request> LoopbackConnectProxy::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackConnectProxy::tunnel(int client) {
    std::string header;
    const auto reader = [&](char* buffer, int size) {
        // One byte at a time, so nothing after the header is taken from the tunnel.
        (void)size;
        return waitReadable(client, listener_.stopFd()) ? static_cast<int>(::recv(client, buffer, 1, 0)) : -1;
    };
    int target = -1;
    if (readHeader(reader, header)) {
        const LoopbackHttpsServer::Request request = parseRequest(header);
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        int port = 0;
        // Only the literal address matches: "CONNECT localhost:443" converts nothing, leaves
        // target at -1 and is answered 403, as is a connection that fails.
        if (std::sscanf(request.line.c_str(), "CONNECT 127.0.0.1:%d ", &port) == 1) {
            target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (::connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(target);
                target = -1;
            }
        }
    }
    const std::string answer = target >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                           : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    if (sendAllPlain(client, answer.data(), answer.size()) && target >= 0) {
        pollfd fds[3] = {{client, POLLIN, 0}, {target, POLLIN, 0}, {listener_.stopFd(), POLLIN, 0}};
        char buffer[16384];
        bool open = true;
        // One thread serves both directions by polling both sockets and the stop pipe without a
        // time limit.
        while (open && ::poll(fds, 3, -1) > 0 && !fds[2].revents) {
            for (int side = 0; side < 2 && open; ++side) {
                if (!fds[side].revents)
                    continue;
                const ssize_t n = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
                // Index 1 - side is the opposite socket. The tunnel ends as soon as either side
                // closes or a write fails.
                open = n > 0 && sendAllPlain(fds[1 - side].fd, buffer, static_cast<std::size_t>(n));
            }
        }
    }
    if (target >= 0)
        ::close(target);
    ::close(client);
}

} // namespace testsupport
