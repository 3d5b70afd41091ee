#include "files/PartFile.h"

#include "platform/os/LockedFiles.h"

#include <dirent.h>
#include <string_view>

namespace {

constexpr std::string_view partMark = ".part-";
constexpr std::size_t randomLetters = 6;
constexpr int creationAttempts = 8;

bool isPartName(std::string_view name) {
    if (name.size() <= partMark.size() + randomLetters)
        return false;
    const std::size_t mark = name.size() - randomLetters - partMark.size();
    if (name.substr(mark, partMark.size()) != partMark)
        return false;
    for (const char c : name.substr(name.size() - randomLetters)) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name still names the file open on fd: a sweep may have removed it before the lock was taken.
bool stillNamed(int fd, const std::string& path) {
    return lockedfiles::stillNamed(fd, path);
}

} // namespace

PartFile::PartFile(const std::string& targetPath) : targetPath_(targetPath) {
    removeAbandonedPartFiles(folderOf(targetPath));
    for (int attempt = 0; attempt < creationAttempts && lock_ < 0; ++attempt) {
        std::string path = targetPath + std::string(partMark) + std::string(randomLetters, 'X');
        const int fd = lockedfiles::createUnique(path);
        if (fd < 0)
            return;
        if (lockedfiles::lock(fd, lockedfiles::Wait::UntilFree) && stillNamed(fd, path)) {
            lock_ = fd;
            path_ = std::move(path);
        } else {
            lockedfiles::close(fd);
        }
    }
}

PartFile::~PartFile() {
    if (lock_ < 0)
        return;
    lockedfiles::remove(path_);
    lockedfiles::close(lock_);
}

bool PartFile::moveIntoPlace() {
    if (lock_ < 0)
        return false;
    const bool moved = lockedfiles::replace(path_, targetPath_);
    if (!moved)
        lockedfiles::remove(path_);
    lockedfiles::close(lock_);
    lock_ = -1;
    return moved;
}

void removeAbandonedPartFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isPartName(entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = lockedfiles::openRegular(path);
        if (fd < 0)
            continue;
        // A writer holds its part locked until the part is moved or removed; the lock ends with it.
        if (lockedfiles::lock(fd, lockedfiles::Wait::Never) && stillNamed(fd, path))
            lockedfiles::remove(path);
        lockedfiles::close(fd);
    }
    ::closedir(dir);
}
