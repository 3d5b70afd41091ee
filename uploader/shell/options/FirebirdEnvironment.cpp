/*
 * Points the embedded Firebird engine at a lock folder that belongs to this user alone.
 * prepareEmbeddedEngine picks the folder with lockFolderFor, lets ensurePrivateFolder make and
 * check it, and only then publishes it in FIREBIRD_LOCK, so a folder that fails the check does not
 * reach the environment.
 */
#include "FirebirdEnvironment.h"

#include "platform/core/ProgramFolders.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace firebird {

namespace {

constexpr mode_t privateMode = 0700;

// A folder, not a link, of this user that only this user can enter.
bool isPrivateFolder(const struct stat& info) {
    // The mask 07777 also covers the setuid, setgid and sticky bits, so mode 01700 is refused just
    // as 0750 is.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 07777) == privateMode;
}

std::once_flag prepared;

} // namespace

std::string lockFolderFor(const std::string& runtimeDir, const std::string& stateRoot) {
    struct stat info {};
    if (!runtimeDir.empty() && runtimeDir.front() == '/' && ::lstat(runtimeDir.c_str(), &info) == 0 &&
        isPrivateFolder(info))
        return runtimeDir + "/havelmoor-zeredira-firebird";
    return stateRoot + "/FirebirdLocks";
}

void ensurePrivateFolder(const std::string& folder) {
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    if (!parent.empty() && !programfolders::createFolder(QFile::decodeName(parent.c_str())))
        throw std::runtime_error("Cannot create the folder of the database lock folder " + folder);
    // An existing folder is accepted here because another process may have made it a moment ago;
    // the lstat check below decides whether it will do.
    if (::mkdir(folder.c_str(), privateMode) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the database lock folder " + folder + ": " +
                                 std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::runtime_error("Cannot inspect the database lock folder " + folder + ": " +
                                 std::strerror(errno));
    if (!isPrivateFolder(info))
        throw std::runtime_error("The database lock folder " + folder +
                                 " is not a folder of this user with mode 0700");
}

void prepareEmbeddedEngine() {
    // When the function throws, call_once leaves the flag unset, so the next call tries again
    // instead of going on without a lock folder.
    std::call_once(prepared, [] {
        const char* configured = std::getenv("FIREBIRD_LOCK");
        if (configured != nullptr && *configured != '\0')
            return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string folder = lockFolderFor(
            runtime ? runtime : "", QFile::encodeName(programfolders::stateRoot()).toStdString());
        ensurePrivateFolder(folder);
        ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    });
}

} // namespace firebird
