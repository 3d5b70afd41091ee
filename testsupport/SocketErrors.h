#pragma once

// The error numbers socket calls report, as each system numbers them: errno values on Linux,
// Winsock codes on Windows.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace testsupport::socketerror {

#ifdef _WIN32
inline constexpr int refused = WSAECONNREFUSED;
inline constexpr int networkUnreachable = WSAENETUNREACH;
inline constexpr int reset = WSAECONNRESET;
#else
inline constexpr int refused = ECONNREFUSED;
inline constexpr int networkUnreachable = ENETUNREACH;
inline constexpr int reset = ECONNRESET;
#endif

} // namespace testsupport::socketerror
