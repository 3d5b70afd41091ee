/*
 * Wraps Linux calls for memory advice, thread priority and sockets. The functions keep no
 * connection state between calls: sockets come in as std::intptr_t and are narrowed to int
 * descriptors. Advice and priority changes are best effort, with their results ignored.
 */
#include "platform/os/MemoryAdvice.h"
#include "platform/os/Network.h"
#include "platform/os/ThreadPriority.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace memoryadvice {

void advise(void* bytes, std::size_t length, Use use) noexcept {
    static const auto smallPage = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    const std::uintptr_t unit = use == Use::LargePages ? largePage : smallPage;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    // The start is rounded up and the end down, so bytes outside the range are never touched; with
    // MADV_DONTNEED a neighbour's data would be lost. The mask needs a power-of-two unit. For
    // LargePages, 6 MiB starting at 3 MiB gives 4 to 8 MiB, while 1 MiB starting at 2.5 MiB holds
    // no whole page and returns.
    const std::uintptr_t begin = (start + unit - 1) & ~(unit - 1);
    const std::uintptr_t end = (start + length) & ~(unit - 1);
    if (end <= begin)
        return;
    const int advice = use == Use::LargePages   ? MADV_HUGEPAGE
                       : use == Use::SmallPages ? MADV_NOHUGEPAGE
                                                : MADV_DONTNEED;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

} // namespace memoryadvice

namespace threadpriority {

// On Linux a thread id given to PRIO_PROCESS changes that thread alone. The value is set outright,
// not added to the current one.
void lowerCurrentThread(int niceValue) noexcept {
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), niceValue);
}

} // namespace threadpriority

namespace network {

ConnectFailure connectFailureOf(int errorNumber) {
    switch (errorNumber) {
    case ECONNREFUSED:
        return ConnectFailure::Refused;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return ConnectFailure::Unreachable;
    case ETIMEDOUT:
        return ConnectFailure::TimedOut;
    default:
        return ConnectFailure::Other;
    }
}

bool isAddressLiteral(const std::string& host) {
    // Sixteen bytes fit either address family; the parsed address itself is discarded.
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

bool readWouldBlock(std::intptr_t socket) {
    char probe = 0;
    // MSG_PEEK leaves the byte for the real reader, and MSG_DONTWAIT keeps even a blocking socket
    // from waiting. A closed connection gives 0, hence false.
    const ssize_t peeked = ::recv(int(socket), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

int pendingError(std::intptr_t socket) {
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call normally gives 0.
    return ::getsockopt(int(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : 0;
}

// The descriptor stays open and still needs closeSocket().
void shutDown(std::intptr_t socket) {
    ::shutdown(int(socket), SHUT_RDWR);
}

std::intptr_t bindWithoutListening(const void* address, int length) {
    const int fd = ::socket(static_cast<const sockaddr*>(address)->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); // past the old connections' TIME_WAIT
    // On success the caller owns the socket, which holds the address until closed.
    if (::bind(fd, static_cast<const sockaddr*>(address), socklen_t(length)) == 0)
        return fd;
    ::close(fd);
    return -1;
}

void closeSocket(std::intptr_t socket) {
    ::close(int(socket));
}

// Applies to the whole process and replaces an earlier SIGPIPE handler.
void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace network
