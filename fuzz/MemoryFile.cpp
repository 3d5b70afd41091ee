/*
 * Keeps a fuzzer input in an anonymous memory file whose descriptor stays open for the object's
 * lifetime, as the path under /proc/self/fd leads to it. replace() cuts the file to nothing and
 * then appends.
 */
#include "MemoryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void giveUp(const char* what) {
    std::perror(what);
    std::abort();
}

} // namespace

MemoryFile::MemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0)
        giveUp("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    ::close(fd_);
}

void MemoryFile::replace(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0)
        giveUp("ftruncate");
    size_ = 0;
    append(data, size);
}

void MemoryFile::append(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so the loop goes on from done. size_ grows only
        // after the loop, which keeps this offset right.
        const ssize_t written = ::pwrite(fd_, data + done, size - done, off_t(size_ + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            giveUp("pwrite");
        done += std::size_t(written);
    }
    size_ += size;
}
