/*
 * Carries out the folder and file calls with Linux descriptors. Extraction starts with openFolder
 * and goes down one name at a time through makeFolderAt and openFolderAt, then createFileAt, each
 * relative to the descriptor before it, so that swapping a parent folder for a link cannot
 * redirect a later step. Descriptors opened here carry the close-on-exec flag.
 */
#include "platform/os/FolderFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace folderfiles {

namespace {

Facts factsFrom(const struct stat& status) {
    return {S_ISREG(status.st_mode), std::uint64_t(status.st_size), status.st_mtime};
}

} // namespace

int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int duplicate(int file) {
    // The copy shares its file offset with the original, so reading through one moves the other.
    return ::fcntl(file, F_DUPFD_CLOEXEC, 0);
}

bool makeFolderAt(int folder, const std::string& name) {
    // EEXIST also comes back when a file or a link has the name; openFolderAt is the call that
    // then refuses it.
    return ::mkdirat(folder, name.c_str(), 0777) == 0 || errno == EEXIST;
}

int openFolderAt(int folder, const std::string& name) {
    // O_NOFOLLOW guards only the last part of a path, so the name should be a single part.
    return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int createFileAt(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool removeAt(int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), 0) == 0;
}

// Without O_NONBLOCK a FIFO would wait here for a writer, and a device for the device.
int openForReading(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    // Checked on the open descriptor, not on the path, so the file examined is the one that will
    // be read.
    if (file >= 0 && (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(file);
        return -1;
    }
    return file;
}

std::FILE* openStream(const std::string& path, StreamMode mode) {
    if (mode == StreamMode::Read) {
        const int file = openForReading(path);
        // On success the stream owns the descriptor and fclose closes it; on failure it is still
        // ours to close.
        std::FILE* stream = file >= 0 ? ::fdopen(file, "rb") : nullptr;
        if (file >= 0 && !stream)
            ::close(file);
        return stream;
    }
    // e: not inherited by child processes.
    return std::fopen(path.c_str(), mode == StreamMode::ReadWrite ? "r+be" : "wbe");
}

std::optional<std::vector<std::string>> namesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::int64_t read(int file, char* bytes, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(file, bytes, size);
        // A signal that arrives before any byte is read is no failure, so the read starts again.
        if (count < 0 && errno == EINTR)
            continue;
        return count;
    }
}

std::optional<Facts> factsOf(int file) {
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return std::nullopt;
    return factsFrom(status);
}

std::optional<Facts> factsOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return factsFrom(status);
}

bool setModified(int file, std::time_t seconds) {
    // UTIME_OMIT leaves the access time as it is; only the second entry, the modification time, is
    // set.
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    return ::futimens(file, times) == 0;
}

} // namespace folderfiles
