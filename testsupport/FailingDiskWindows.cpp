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
    if (!MoveFileExW(from, to, flags & ~DWORD(MOVEFILE_WRITE_THROUGH)))
        return FALSE;
    ++failed;
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

} // namespace

FailingDisk::FailingDisk(Failing failing) {
    failed = 0;
    auto& calls = lockedfiles::diskCalls();
    if (failing == Failing::DataFlush)
        calls.flushFileBuffers.store(failingFlush);
    else
        calls.moveFileEx.store(failingWriteThrough);
}

FailingDisk::~FailingDisk() {
    lockedfiles::diskCalls().flushFileBuffers.store(FlushFileBuffers);
    lockedfiles::diskCalls().moveFileEx.store(MoveFileExW);
}

int FailingDisk::failedCalls() const {
    return failed;
}

UnflushableDescriptor::UnflushableDescriptor() {
    if (_pipe(ends_, 4096, _O_BINARY) != 0)
        ends_[0] = ends_[1] = -1;
}

UnflushableDescriptor::~UnflushableDescriptor() {
    for (const int end : ends_) {
        if (end >= 0)
            _close(end);
    }
}

} // namespace testsupport
