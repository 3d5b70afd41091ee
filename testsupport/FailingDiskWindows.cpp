/*
 * The constructor replaces either the flush or the move pointer in diskCalls() with a failing
 * function, and the destructor puts both found pointers back. Each replacement sets
 * ERROR_IO_DEVICE and adds to a count shared by the process, which a new FailingDisk resets.
 */
#include "platform/os/DiskCallsWindows.h"
#include "testsupport/FailingDisk.h"

#include <fcntl.h>
#include <io.h>

namespace testsupport {

namespace {

std::atomic<int> failed{0};

BOOL WINAPI failingFlush(HANDLE) {
    ++failed;
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

// The file moves, but its name does not reach the disk.
BOOL WINAPI failingWriteThrough(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if ((flags & MOVEFILE_WRITE_THROUGH) == 0)
        return MoveFileExW(from, to, flags);
    // The move runs without the flag so that the file really gets its new name; if this move
    // itself fails, its own error code stands and nothing is counted.
    if (!MoveFileExW(from, to, flags & ~DWORD(MOVEFILE_WRITE_THROUGH)))
        return FALSE;
    ++failed;
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

} // namespace

struct FailingDisk::Found {
    BOOL(WINAPI* flushFileBuffers)(HANDLE);
    BOOL(WINAPI* moveFileEx)(LPCWSTR, LPCWSTR, DWORD);
};

FailingDisk::FailingDisk(Failing failing) {
    failed = 0;
    auto& calls = lockedfiles::diskCalls();
    found_ = std::make_unique<const Found>(Found{calls.flushFileBuffers.load(), calls.moveFileEx.load()});
    if (failing == Failing::DataFlush)
        calls.flushFileBuffers.store(failingFlush);
    else
        calls.moveFileEx.store(failingWriteThrough);
}

FailingDisk::~FailingDisk() {
    lockedfiles::diskCalls().flushFileBuffers.store(found_->flushFileBuffers);
    lockedfiles::diskCalls().moveFileEx.store(found_->moveFileEx);
}

int FailingDisk::failedCalls() const {
    return failed;
}

UnflushableDescriptor::UnflushableDescriptor() {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A path too long for the buffer is cut and gives MAX_PATH as its length, so that name cannot
    // be opened either.
    if (length == 0 || length == MAX_PATH)
        return;
    const HANDLE handle =
        CreateFileW(program, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // On success the descriptor owns the handle, and _close() closes both; only on failure must
    // the handle be closed here.
    ends_[0] = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (ends_[0] < 0)
        CloseHandle(handle);
}

UnflushableDescriptor::~UnflushableDescriptor() {
    if (ends_[0] >= 0)
        _close(ends_[0]);
}

} // namespace testsupport
