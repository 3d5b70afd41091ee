#pragma once

#include <atomic>

// The system calls beneath lockedfiles that put a file's data, a folder's entries and a file's
// new name on the disk. Tests put a disk whose flushes fail, or a file system that lacks a call,
// in their place; the caller sets them while no file is being written and puts back after what
// it found.
namespace lockedfiles {

struct DiskCalls {
    std::atomic<int (*)(int file)> dataSync;
    std::atomic<int (*)(int folder)> folderSync;
    // Renames from to to only when no file has that name (renameat2 with RENAME_NOREPLACE).
    std::atomic<int (*)(const char* from, const char* to)> renameNoReplace;
    std::atomic<int (*)(const char* from, const char* to)> hardLink;
};

DiskCalls& diskCalls();

} // namespace lockedfiles
