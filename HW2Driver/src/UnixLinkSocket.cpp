/*
 * Carries the link's bytes over a Unix stream socket, with a deadline on each send and receive.
 * Both wait in poll until the socket is ready, then move what the kernel takes or has, and go back
 * to waiting when a signal interrupts them.
 */
#include "LinkSocket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hw2 {

namespace {

// True when the socket is ready for `events` before the deadline.
bool waitUntil(int fd, short events, LinkSocket::Clock::time_point deadline) {
    for (;;) {
        // Recomputed on each round, so a signal does not restart the full wait. When less than a
        // millisecond is left this gives 0, and poll checks once without waiting.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - LinkSocket::Clock::now())
                              .count();
        if (left < 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) {
            return true;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

std::unique_ptr<LinkSocket> LinkSocket::connectTo(const std::string& address) {
    sockaddr_un unixAddress{};
    // The path must be shorter than sun_path, because the copy below includes the terminating
    // zero.
    if (address.size() >= sizeof unixAddress.sun_path) {
        return nullptr;
    }
    unixAddress.sun_family = AF_UNIX;
    std::memcpy(unixAddress.sun_path, address.c_str(), address.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    // The object owns the descriptor from here on, so a failed connect closes it on return.
    std::unique_ptr<LinkSocket> socket(new LinkSocket(fd));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&unixAddress), sizeof unixAddress) != 0) {
        return nullptr;
    }
    return socket;
}

LinkSocket::~LinkSocket() {
    ::close(static_cast<int>(handle_));
}

bool LinkSocket::sendAll(const uint8_t* data, size_t size, Clock::time_point deadline) {
    const int fd = static_cast<int>(handle_);
    size_t sent = 0;
    while (sent < size) {
        if (!waitUntil(fd, POLLOUT, deadline)) {
            return false;
        }
        // MSG_NOSIGNAL makes a closed peer an error return here; otherwise SIGPIPE could end the
        // whole process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        // The kernel may take just part of the data; the next round sends the rest.
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return true;
}

long LinkSocket::receiveSome(uint8_t* buffer, size_t capacity, Clock::time_point deadline) {
    const int fd = static_cast<int>(handle_);
    for (;;) {
        if (!waitUntil(fd, POLLIN, deadline)) {
            return -1;
        }
        const ssize_t n = ::recv(fd, buffer, capacity, 0);
        if (n > 0) {
            return static_cast<long>(n);
        }
        // A closed peer and a receive error both give 0, while -1 means that the wait ended
        // without data.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return 0;
        }
    }
}

} // namespace hw2
