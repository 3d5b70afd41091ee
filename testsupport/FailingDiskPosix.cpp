/*
 * diskCalls() holds the sync calls as atomic function pointers; the constructor swaps one for
 * failingSync, and the destructor stores the found pair back. The failure count is one for the
 * whole process and starts again at zero with each new FailingDisk.
 */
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

struct FailingDisk::Found {
    int (*dataSync)(int);
    int (*folderSync)(int);
};

FailingDisk::FailingDisk(Failing failing) {
    failed = 0;
    auto& calls = lockedfiles::diskCalls();
    // Both pointers are saved whichever is to fail, so the destructor need not know the choice.
    found_ = std::make_unique<const Found>(Found{calls.dataSync.load(), calls.folderSync.load()});
    (failing == Failing::DataFlush ? calls.dataSync : calls.folderSync).store(failingSync);
}

FailingDisk::~FailingDisk() {
    lockedfiles::diskCalls().dataSync.store(found_->dataSync);
    lockedfiles::diskCalls().folderSync.store(found_->folderSync);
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
