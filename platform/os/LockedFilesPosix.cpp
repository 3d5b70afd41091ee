#include "platform/os/DiskCallsPosix.h"
#include "platform/os/LockedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lockedfiles {

namespace {

int renameWithoutReplacing(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// How a file system answers a rename flag, or hard links, that it does not have (FAT-family
// drivers and many FUSE mounts answer link() with EPERM).
bool lacksTheCall(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Where the file system has neither call: the name is claimed by an exclusive create, which every
// file system has, and the file is renamed over that placeholder of its own. The kernel answers
// EEXIST for a name that is there before it asks the file system. A writer killed in between
// leaves at most the empty placeholder under the name, never a file cut short.
Move moveOverOwnPlaceholder(const std::string& from, const std::string& to) {
    const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return errno == EEXIST ? Move::NameTaken : Move::Failed;
    ::close(placeholder);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return Move::Done;
    ::unlink(to.c_str());
    return Move::Failed;
}

} // namespace

DiskCalls& diskCalls() {
    static DiskCalls calls{{::fdatasync}, {::fsync}, {renameWithoutReplacing}, {::link}};
    return calls;
}

int createNew(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

std::uint32_t unguessableNumber() noexcept {
    return ::arc4random();
}

int openRegular(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat facts {};
    if (file >= 0 && (::fstat(file, &facts) != 0 || !S_ISREG(facts.st_mode))) {
        ::close(file);
        return -1;
    }
    return file;
}

int openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

bool lock(int file, Wait wait) {
    return ::flock(file, wait == Wait::Never ? LOCK_EX | LOCK_NB : LOCK_EX) == 0;
}

bool stillNamed(int file, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(file, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeAll(int file, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

void startWriteBack(int file) {
    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool flushData(int file) {
    int result;
    do
        result = diskCalls().dataSync.load()(file);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool close(int file) {
    return ::close(file) == 0;
}

bool remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

Move moveToNewName(const std::string& from, const std::string& to) {
    const DiskCalls& calls = diskCalls();
    if (calls.renameNoReplace.load()(from.c_str(), to.c_str()) == 0)
        return Move::Done;
    if (errno == EEXIST)
        return Move::NameTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return Move::Failed;
    // A file system without that rename: link() never puts a name over a file either.
    if (calls.hardLink.load()(from.c_str(), to.c_str()) == 0) {
        // A part name left behind is swept as an abandoned part.
        ::unlink(from.c_str());
        return Move::Done;
    }
    if (errno == EEXIST)
        return Move::NameTaken;
    return lacksTheCall(errno) ? moveOverOwnPlaceholder(from, to) : Move::Failed;
}

bool flushFolder(const std::string& folder) {
    const int entries = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entries < 0)
        return false;
    int result;
    do
        result = diskCalls().folderSync.load()(entries);
    while (result != 0 && errno == EINTR);
    // A file system that cannot sync a folder (EINVAL) keeps its entries as it keeps them.
    const bool flushed = result == 0 || errno == EINVAL;
    ::close(entries);
    return flushed;
}

} // namespace lockedfiles
