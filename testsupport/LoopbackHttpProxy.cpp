/*
 * Runs a small HTTP proxy on loopback: one thread accepts, and a thread per connection reads one
 * request header, records it, checks the credentials and then tunnels, forwards or refuses.
 * Sockets in use are listed in open_, which shares mutex_ with the recorded requests, so that the
 * destructor can shut them down and wake threads that wait in recv. The destructor depends on its
 * order: raise stopping_, wake and join the acceptor, shut the sockets down, then join the
 * connections.
 */
#include "testsupport/LoopbackHttpProxy.h"

#include "platform/os/Network.h"

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace testsupport {
namespace {

// Bounds what a client that never sends the blank line can make readHeader store.
constexpr std::size_t kHeaderLimit = 65536;

bool sendAll(SOAP_SOCKET socket, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take fewer bytes than offered, hence the loop. The cap keeps the length within
        // an int: 150000 bytes need at least three calls, of up to 65536, 65536 and 18928.
        const int n =
            static_cast<int>(::send(socket, data, static_cast<int>(std::min<std::size_t>(size, 65536)), 0));
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sendAll(SOAP_SOCKET socket, const std::string& data) {
    return sendAll(socket, data.data(), data.size());
}

// One byte at a time up to the blank line, so that nothing after the header is taken.
bool readHeader(SOAP_SOCKET socket, std::string& header) {
    char byte = 0;
    // The size test comes first because size() - 4 would wrap round on a shorter header and
    // compare would throw.
    while (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0) {
        if (header.size() > kHeaderLimit || ::recv(socket, &byte, 1, 0) != 1)
            return false;
        header += byte;
    }
    return true;
}

// Appends to data until it holds size bytes, never asking for more than are still due. A size of 0
// succeeds without touching the socket.
bool readExactly(SOAP_SOCKET socket, std::size_t size, std::string& data) {
    char buffer[16384];
    while (data.size() < size) {
        const int n = static_cast<int>(
            ::recv(socket, buffer, static_cast<int>(std::min(sizeof buffer, size - data.size())), 0));
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Copies until the source ends or a write fails.
void copyUntilEnd(SOAP_SOCKET from, SOAP_SOCKET to) {
    char buffer[16384];
    for (;;) {
        const int n = static_cast<int>(::recv(from, buffer, static_cast<int>(sizeof buffer), 0));
        if (n <= 0 || !sendAll(to, buffer, static_cast<std::size_t>(n)))
            return;
    }
}

// Gives SOAP_INVALID_SOCKET when the connection fails; otherwise the caller has to close the
// socket.
SOAP_SOCKET connectToLoopback(int port) {
    const SOAP_SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!soap_valid_socket(socket))
        return SOAP_INVALID_SOCKET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        network::closeSocket(std::intptr_t(socket));
        return SOAP_INVALID_SOCKET;
    }
    return socket;
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter because tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits at CRLF and drops empty lines. The min turns npos into the end of the text, so a last
// line without CRLF counts too: "A: 1\r\nB: 2" gives the pieces at 0 and 6.
std::vector<std::string> lines(const std::string& headers) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < headers.size()) {
        const std::size_t end = std::min(headers.find("\r\n", start), headers.size());
        if (end > start)
            found.push_back(headers.substr(start, end - start));
        start = end + 2;
    }
    return found;
}

// The comparison is exact, so "LOCALHOST" is not accepted and ends in a 403.
bool isLoopbackName(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost";
}

// A line without a colon comes back whole, because substr takes npos as the rest.
std::string nameOf(const std::string& line) {
    return line.substr(0, line.find(':'));
}

// Both refusals announce an empty body and a close, so a client that wants to retry with
// credentials has to connect again.
const char* const kDenied = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"loopback\"\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n";
const char* const kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

} // namespace

std::string LoopbackHttpProxy::Request::field(const std::string& name) const {
    for (const std::string& line : lines(headers)) {
        if (line.find(':') == std::string::npos || !sameName(nameOf(line), name))
            continue;
        // Only spaces are skipped after the colon. A field with nothing but spaces gives the same
        // empty result as a missing one.
        const std::size_t value = line.find_first_not_of(' ', line.find(':') + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

std::string LoopbackHttpProxy::Request::credentials() const {
    const std::string value = field("Proxy-Authorization");
    const std::string basic = "Basic ";
    // The scheme has to match in case as well. A missing field is an empty string, which fails
    // here too. "Basic dTpw" passes and decodes to "u:p".
    if (value.compare(0, basic.size(), basic) != 0)
        return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(value.substr(basic.size()))).toStdString();
}

LoopbackHttpProxy::LoopbackHttpProxy(std::string credentials) : credentials_(std::move(credentials)) {
    network::ignoreBrokenPipes();
    acceptor_ = soap_new();
    acceptor_->bind_flags = SO_REUSEADDR;
    // Port 0 lets the system choose a free port, which getsockname reads back below. The
    // destructor does not run for a constructor that throws, so the context is freed here.
    if (!soap_valid_socket(soap_bind(acceptor_, "127.0.0.1", 0, 16))) {
        soap_free(acceptor_);
        throw std::runtime_error("the loopback proxy cannot listen");
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(acceptor_->master, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    // Started last, since the loop uses the members set above.
    acceptorThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpProxy::~LoopbackHttpProxy() {
    // Has to be set before the wake connection is made, or the acceptor could treat that
    // connection as a client and wait in accept again.
    stopping_ = true;
    // A connection of its own wakes the acceptor, which then sees the stop.
    const SOAP_SOCKET wake = connectToLoopback(port_);
    acceptorThread_.join();
    if (soap_valid_socket(wake))
        network::closeSocket(std::intptr_t(wake));
    {
        // The sockets are only shut down here; the threads that use them still close them through
        // forget.
        const std::lock_guard lock(mutex_);
        for (const SOAP_SOCKET socket : open_)
            network::shutDown(std::intptr_t(socket));
    }
    // The lock is released by now because each connection takes it in forget, and joining under it
    // would deadlock. With the acceptor joined, connections_ can no longer grow.
    for (std::thread& connection : connections_)
        connection.join();
    soap_destroy(acceptor_);
    soap_end(acceptor_);
    soap_free(acceptor_);
}

std::vector<LoopbackHttpProxy::Request> LoopbackHttpProxy::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpProxy::acceptLoop() {
    for (;;) {
        const SOAP_SOCKET client = soap_accept(acceptor_);
        acceptor_->socket = SOAP_INVALID_SOCKET; // the connection's thread owns it
        if (stopping_) {
            if (soap_valid_socket(client))
                network::closeSocket(std::intptr_t(client));
            return;
        }
        if (!soap_valid_socket(client))
            continue;
        // Held across both steps, so the new thread cannot reach forget before its socket is
        // listed.
        const std::lock_guard lock(mutex_);
        open_.push_back(client);
        connections_.emplace_back([this, client] { serve(client); });
    }
}

SOAP_SOCKET LoopbackHttpProxy::track(SOAP_SOCKET socket) {
    if (!soap_valid_socket(socket))
        return socket;
    const std::lock_guard lock(mutex_);
    // The destructor raises stopping_ before it locks mutex_ to walk open_. A socket is therefore
    // either listed in time to be shut down or turned away here, and no thread is left waiting on
    // it.
    if (stopping_) {
        network::closeSocket(std::intptr_t(socket));
        return SOAP_INVALID_SOCKET;
    }
    open_.push_back(socket);
    return socket;
}

// Unlisting and closing happen under one lock, so the destructor cannot shut down a number that
// the system has already given to another socket.
void LoopbackHttpProxy::forget(SOAP_SOCKET socket) {
    const std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), socket), open_.end());
    network::closeSocket(std::intptr_t(socket));
}

void LoopbackHttpProxy::serve(SOAP_SOCKET client) {
    std::string header;
    if (!readHeader(client, header))
        return forget(client);
    const std::size_t lineEnd = header.find("\r\n");
    // readHeader guarantees the closing blank line, so lineEnd is valid. For "GET /
    // HTTP/1.1\r\nHost: a\r\n\r\n" lineEnd is 14 and the size 27, which leaves the 9 characters
    // "Host: a\r\n".
    Request request{header.substr(0, lineEnd), header.substr(lineEnd + 2, header.size() - lineEnd - 4)};
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // Checked after recording, so requests() also shows the refused attempts.
    if (!credentials_.empty() && request.credentials() != credentials_) {
        sendAll(client, kDenied);
        return forget(client);
    }
    int port = 0;
    char host[64] = {};
    char path[2048] = {};
    SOAP_SOCKET target = SOAP_INVALID_SOCKET;
    if (std::sscanf(request.line.c_str(), "CONNECT %63[^:]:%d ", host, &port) == 2 && isLoopbackName(host)) {
        target = track(connectToLoopback(port));
        if (soap_valid_socket(target) && sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")) {
            // Each direction blocks in recv, so a tunnel needs two threads. Shutting down the
            // opposite socket when one copy ends is what gets the other out of its recv.
            std::thread upstream([client, target] {
                copyUntilEnd(client, target);
                network::shutDown(std::intptr_t(target));
            });
            copyUntilEnd(target, client);
            network::shutDown(std::intptr_t(client));
            upstream.join();
        }
    } else if (std::sscanf(request.line.c_str(), "%*s http://%63[^:/]:%d%2047s ", host, &port, path) == 3 &&
               isLoopbackName(host)) {
        // Without a Content-Length the body is taken as empty.
        const std::string length = request.field("Content-Length");
        std::string body;
        target = track(connectToLoopback(port));
        if (soap_valid_socket(target) && readExactly(client, length.empty() ? 0 : std::stoul(length), body)) {
            std::string forwarded =
                request.line.substr(0, request.line.find(' ')) + ' ' + path + " HTTP/1.1\r\n";
            for (const std::string& line : lines(request.headers)) {
                const std::string name = nameOf(line);
                if (!sameName(name, "Proxy-Authorization") && !sameName(name, "Connection") &&
                    !sameName(name, "Keep-Alive"))
                    forwarded += line + "\r\n";
            }
            // The added close makes the target end the connection after its answer, which is how
            // copyUntilEnd knows that the answer is complete.
            forwarded += "Connection: close\r\n\r\n" + body;
            if (sendAll(target, forwarded))
                copyUntilEnd(target, client);
        }
    } else {
        sendAll(client, kForbidden);
    }
    // The upstream thread has been joined by now, so nothing else uses either socket when it is
    // closed.
    if (soap_valid_socket(target))
        forget(target);
    forget(client);
}

} // namespace testsupport
