#pragma once

#include <atomic>

// The system calls beneath lockedfiles that put a file's data and a folder's entries on the disk.
// Tests put a disk whose flushes fail in their place; the caller sets them while no file is being
// written and gives back the system's ones after.
namespace lockedfiles {

struct DiskCalls {
    std::atomic<int (*)(int file)> dataSync;
    std::atomic<int (*)(int folder)> folderSync;
};

DiskCalls& diskCalls();

} // namespace lockedfiles
