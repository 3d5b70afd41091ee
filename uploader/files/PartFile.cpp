#include "files/PartFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

PartFile::PartFile(const std::string& targetPath) : targetPath_(targetPath) {
    removeAbandonedPartFiles(folderOf(targetPath));
    for (int attempt = 0; attempt < creationAttempts && lock_ < 0; ++attempt) {
        std::string path = targetPath + std::string(partMark) + std::string(randomLetters, 'X');
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX) == 0 && stillNamed(fd, path)) {
            lock_ = fd;
            path_ = std::move(path);
        } else {
            ::close(fd);
        }
    }
}

PartFile::~PartFile() {
    if (lock_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(lock_);
}

bool PartFile::moveIntoPlace() {
    if (lock_ < 0)
        return false;
    const bool moved = std::rename(path_.c_str(), targetPath_.c_str()) == 0;
    if (!moved)
        ::unlink(path_.c_str());
    ::close(lock_);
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
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat facts {};
        // A writer holds its part locked until the part is moved or removed; the lock ends with it.
        if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}
