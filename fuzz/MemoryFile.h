#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file that lives in memory but has a path every open() of the process accepts, so readers
// that take a path read a fuzzer input without a disk file.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the whole content; aborts when it cannot, as nothing after it would mean anything.
    void replace(const std::uint8_t* data, std::size_t size);
    // Adds to the end of the content, for content made piece by piece after replace().
    void append(const std::uint8_t* data, std::size_t size);
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
    std::size_t size_ = 0;
};
