#include "platform/os/DiskCallsPosix.h"
#include "testsupport/FailingDisk.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace testsupport {

namespace {

std::atomic<int> failed{0};

int failingSync(int) {
    ++failed;
    errno = EIO;
    return -1;
}

} // namespace

FailingDisk::FailingDisk(Failing failing) {
    failed = 0;
    auto& calls = lockedfiles::diskCalls();
    (failing == Failing::DataFlush ? calls.dataSync : calls.folderSync).store(failingSync);
}

FailingDisk::~FailingDisk() {
    lockedfiles::diskCalls().dataSync.store(::fdatasync);
    lockedfiles::diskCalls().folderSync.store(::fsync);
}

int FailingDisk::failedCalls() const {
    return failed;
}

UnflushableDescriptor::UnflushableDescriptor() {
    if (::pipe(ends_) != 0)
        ends_[0] = ends_[1] = -1;
}

UnflushableDescriptor::~UnflushableDescriptor() {
    for (const int end : ends_) {
        if (end >= 0)
            ::close(end);
    }
}

} // namespace testsupport
