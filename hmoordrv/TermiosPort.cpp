/*
 * Implements the byte transport on a POSIX serial port. open takes the port in a fixed order: open
 * without blocking, lock, return to blocking mode, then configure; a failure at any step logs the
 * reason and gives null. read and write then repeat calls that a signal interrupts, and write
 * first waits a limited time for the port to accept data.
 */
#include "hmoordrv/TermiosPort.h"

#include "hmoordrv/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hmoor {

namespace {

constexpr int kWriteTimeoutMs = 2000; // 1000 ms constant plus 1000 ms per byte

bool configure(int fd, const std::string& path) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        logFailure("%s: reading port settings failed: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    cfmakeraw(&settings);
    // CSIZE is a mask over the size bits and must be cleared before CS8 is set.
    settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~INPCK;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 1; // an empty read returns after 100 ms
    if (cfsetispeed(&settings, B460800) != 0 || cfsetospeed(&settings, B460800) != 0 ||
        tcsetattr(fd, TCSANOW, &settings) != 0) {
        logFailure("%s: configuring the port failed: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Pseudo-terminals refuse the modem-line requests; RTS stays as it is there.
    const int rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &rts);
    return true;
}

// The call's byte count, or -1 when it fails for another reason than a signal.
template <typename Call> long retryInterrupted(Call call) {
    for (;;) {
        const ssize_t count = call();
        if (count >= 0)
            return static_cast<long>(count);
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

std::unique_ptr<TermiosPort> TermiosPort::open(const std::string& path) {
    // O_NONBLOCK keeps open from waiting for a carrier signal, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        logFailure("%s: open failed: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    // The object owns fd from here on, so each early return below closes it and drops the lock.
    std::unique_ptr<TermiosPort> port(new TermiosPort(fd));
    // The lock comes before configure, so a port in use by another holder keeps its settings.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        logFailure("%s: port is in use: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // The VTIME time-out works only in blocking mode; with O_NONBLOCK set, an empty read would
    // return at once with an error.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        logFailure("%s: clearing non-blocking mode failed: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    if (!configure(fd, path))
        return nullptr;
    return port;
}

TermiosPort::~TermiosPort() {
    ::close(fd_);
}

long TermiosPort::read(std::uint8_t* data, std::size_t size) {
    return retryInterrupted([&] { return ::read(fd_, data, size); });
}

long TermiosPort::write(const std::uint8_t* data, std::size_t size) {
    pollfd ready{fd_, POLLOUT, 0};
    int polled;
    // A signal restarts the wait with its full length.
    do {
        polled = ::poll(&ready, 1, kWriteTimeoutMs);
    } while (polled < 0 && errno == EINTR);
    if (polled < 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0)
        return -1;
    // A time-out is reported as nothing accepted, which callers can tell from the failure value
    // -1.
    if (polled == 0)
        return 0;
    return retryInterrupted([&] { return ::write(fd_, data, size); });
}

} // namespace hmoor
