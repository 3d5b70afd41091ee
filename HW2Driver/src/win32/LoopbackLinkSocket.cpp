// The simulator link's stream on Windows: loopback TCP. Only 127.0.0.1 is ever contacted; the
// address text is the port number alone.
#include "LinkSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <charconv>
#include <optional>

namespace hw2 {

namespace {

// Winsock is started once for the process and left running: the driver may be called until
// the process ends.
bool winsockStarted() {
    // Initialized on the first call, even when several threads arrive together. A failed start is
    // remembered too, so later calls return false without another try.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

std::optional<uint16_t> loopbackPort(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "5000" passes, while "5000x" stops before the end and
    // is refused. So are an empty text, a sign or a leading space, 0, and anything above 65535.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

bool readyBefore(SOCKET socket, bool forReading, LinkSocket::Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - LinkSocket::Clock::now())
                          .count();
    if (left < 0) {
        return false;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    // select takes seconds and microseconds apart: 2500 ms becomes 2 s and 500000 µs.
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
    // Winsock ignores the first argument. A time-out gives 0 and an error gives a negative value,
    // so both count as not ready.
    return ::select(0, forReading ? &set : nullptr, forReading ? nullptr : &set, nullptr, &wait) > 0;
}

} // namespace

std::unique_ptr<LinkSocket> LinkSocket::connectTo(const std::string& address) {
    const auto port = loopbackPort(address);
    if (!port || !winsockStarted()) {
        return nullptr;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return nullptr;
    }
    // Owns the socket from here on, so a failed connect closes it through the destructor.
    std::unique_ptr<LinkSocket> socket(new LinkSocket(static_cast<intptr_t>(s)));
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    // Address and port go in network byte order, hence htonl and htons.
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(*port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0) {
        return nullptr;
    }
    // Each packet travels in a frame of its own; waiting to fill segments only adds delay.
    const BOOL noDelay = TRUE;
    // The result is not checked, because the connection works without this option, just with more
    // delay.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    return socket;
}

LinkSocket::~LinkSocket() {
    closesocket(static_cast<SOCKET>(handle_));
}

bool LinkSocket::sendAll(const uint8_t* data, size_t size, Clock::time_point deadline) {
    const auto s = static_cast<SOCKET>(handle_);
    size_t sent = 0;
    while (sent < size) {
        if (!readyBefore(s, false, deadline)) {
            return false;
        }
        const int n = ::send(s, reinterpret_cast<const char*>(data + sent), static_cast<int>(size - sent), 0);
        if (n == SOCKET_ERROR) {
            return false;
        }
        // send may take less than it was offered; the loop waits again and goes on from the first
        // unsent byte.
        sent += static_cast<size_t>(n);
    }
    return true;
}

long LinkSocket::receiveSome(uint8_t* buffer, size_t capacity, Clock::time_point deadline) {
    const auto s = static_cast<SOCKET>(handle_);
    if (!readyBefore(s, true, deadline)) {
        return -1;
    }
    const int n = ::recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
    // A close (0) and an error (negative) both become 0, which the caller takes as a lost peer. -1
    // is kept for a wait that ended without data, so an error must not pass through as it is.
    return n > 0 ? n : 0;
}

} // namespace hw2
