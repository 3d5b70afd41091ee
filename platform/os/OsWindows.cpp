#include "platform/os/MemoryAdvice.h"
#include "platform/os/Network.h"
#include "platform/os/ThreadPriority.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

// Windows takes no advice on large pages for ordinary allocations, and commits the untouched
// pages of a large block without backing them with memory until they are written.
namespace memoryadvice {

void advise(void*, std::size_t, Use) noexcept {}

} // namespace memoryadvice

namespace threadpriority {

void lowerCurrentThread(int niceValue) noexcept {
    SetThreadPriority(GetCurrentThread(),
                      niceValue >= 10 ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace threadpriority

namespace network {

ConnectFailure connectFailureOf(int errorNumber) {
    switch (errorNumber) {
    case WSAECONNREFUSED:
        return ConnectFailure::Refused;
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
        return ConnectFailure::Unreachable;
    case WSAETIMEDOUT:
        return ConnectFailure::TimedOut;
    default:
        return ConnectFailure::Other;
    }
}

bool isAddressLiteral(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

// Readable means data or the end of the connection: a read would not block then.
bool readWouldBlock(std::intptr_t socket) {
    WSAPOLLFD watched{};
    watched.fd = SOCKET(socket);
    watched.events = POLLRDNORM;
    return WSAPoll(&watched, 1, 0) == 0;
}

int pendingError(std::intptr_t socket) {
    int error = 0;
    int length = sizeof error;
    return getsockopt(SOCKET(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0
               ? error
               : 0;
}

void shutDown(std::intptr_t socket) {
    shutdown(SOCKET(socket), SD_BOTH);
    // A wait for the socket to become readable does not end at the shutdown; cancelling the
    // socket's pending requests ends it.
    CancelIoEx(HANDLE(socket), nullptr);
}

std::intptr_t bindWithoutListening(const void* address, int length) {
    const SOCKET socket =
        ::socket(static_cast<const sockaddr*>(address)->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return -1;
    const BOOL on = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    if (bind(socket, static_cast<const sockaddr*>(address), length) == 0)
        return std::intptr_t(socket);
    closesocket(socket);
    return -1;
}

void closeSocket(std::intptr_t socket) {
    closesocket(SOCKET(socket));
}

void ignoreBrokenPipes() {}

} // namespace network
