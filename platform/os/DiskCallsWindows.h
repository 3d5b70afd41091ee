#pragma once

#include <atomic>
#include <windows.h>

// The system calls beneath lockedfiles that put a file's data and a new name on the disk (the
// write-through move). Tests put a disk whose flushes fail in their place; the caller sets them
// while no file is being written and gives back the system's ones after.
namespace lockedfiles {

struct DiskCalls {
    std::atomic<BOOL(WINAPI*)(HANDLE file)> flushFileBuffers;
    std::atomic<BOOL(WINAPI*)(LPCWSTR from, LPCWSTR to, DWORD flags)> moveFileEx;
};

DiskCalls& diskCalls();

} // namespace lockedfiles
