#pragma once

#include <cstdint>
#include <string>

namespace network {

// Whether host is an IPv4 address in dotted-decimal form or an IPv6 address, not a name.
bool isAddressLiteral(const std::string& host);

// Whether a read from the connected socket would block: no data and no end of the connection yet.
// False for a connection the peer closed, or a socket in error.
bool readWouldBlock(std::intptr_t socket);

// What a socket call's error number (errno on Linux, the Winsock code on Windows) says of a
// connection that could not be made.
enum class ConnectFailure { Refused, Unreachable, TimedOut, Other };
ConnectFailure connectFailureOf(int errorNumber);

// The error a socket holds from an operation that failed while nobody waited for it (a connect
// that did not complete), read once; 0 when none.
int pendingError(std::intptr_t socket);

// Ends both directions of the connection at once; a call blocked on it returns.
void shutDown(std::intptr_t socket);

// A socket bound to the address (a sockaddr of the given length) that does not listen, so that
// connections to it are refused; -1 when it cannot be bound. The address may be one a socket just
// listened on.
std::intptr_t bindWithoutListening(const void* address, int length);
void closeSocket(std::intptr_t socket);

// Keeps a write to a connection the peer closed from ending the process (Linux's SIGPIPE); a
// failed write then reports the error instead. Nothing to do on Windows.
void ignoreBrokenPipes();

} // namespace network
