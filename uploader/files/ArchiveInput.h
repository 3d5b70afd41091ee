#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <minizip/unzip.h>
#include <string>

// An archive file as minizip reads it: opened as a regular file without waiting (a FIFO or a device
// is refused), and the stop asked before every read of it. minizip reads at most 16 KiB at a time,
// so a stream that inflates to nothing (a gigabyte of empty blocks) cannot hold a stop off: the
// read asked after the stop fails, and minizip's call fails with it.
class ArchiveInput {
public:
    // The path in the system's 8-bit form.
    ArchiveInput(const std::string& path, std::function<bool()> stop);
    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // False when the path is missing or not a regular file.
    bool isOpen() const { return file_ != nullptr; }

    // The archive over this input, null when minizip cannot read it (or a stop came first). Close it
    // with unzClose before this object goes.
    unzFile openArchive();

    // Whether a read was refused because the stop was asked for.
    bool stopSeen() const { return stopSeen_; }
    // Bytes of the archive read so far.
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    static voidpf open(voidpf opaque, const void* filename, int mode);
    static uLong read(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static int close(voidpf opaque, voidpf stream);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::function<bool()> stop_;
    zlib_filefunc64_def standard_{};
    bool stopSeen_ = false;
    std::uint64_t bytesRead_ = 0;
};
