#include "FirebirdEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace firebird {

namespace {

std::string userLockFolder() {
    return "/tmp/zeredira-firebird-" + std::to_string(::getuid());
}

// The folder must be ours and closed to others; a stranger's folder or a link is refused.
void ensurePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the database lock folder " + folder + ": " +
                                 std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::runtime_error("Cannot inspect the database lock folder " + folder + ": " +
                                 std::strerror(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw std::runtime_error("The database lock folder " + folder +
                                 " is not a folder owned by this user");
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("Cannot restrict the database lock folder " + folder + ": " +
                                 std::strerror(errno));
}

std::once_flag prepared;

} // namespace

void prepareEmbeddedEngine() {
    std::call_once(prepared, [] {
        const char* configured = std::getenv("FIREBIRD_LOCK");
        if (configured != nullptr && *configured != '\0')
            return;
        const std::string folder = userLockFolder();
        ensurePrivateFolder(folder);
        ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    });
}

} // namespace firebird
