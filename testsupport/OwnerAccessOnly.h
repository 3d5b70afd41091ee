#pragma once

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <string>

namespace testsupport {

// Moves this process into a user namespace of its own that maps no user: no capability then
// reaches past a file's mode, so root, too, reads and writes only what the mode lets the file's
// owner, group or others. For a single-threaded process (a child run of one test: see
// ChildProcess.h). Returns why it could not, or "".
inline std::string keepOwnerAccessOnly() {
    if (::unshare(CLONE_NEWUSER) != 0)
        return std::string("a user namespace of its own: ") + std::strerror(errno);
    return {};
}

} // namespace testsupport
