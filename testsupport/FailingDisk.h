#pragma once

#include <memory>

namespace testsupport {

// While this lives, the system calls beneath lockedfiles that put something on the disk fail as a
// failing disk's do (EIO; on Windows ERROR_IO_DEVICE): a file's data flush, or a folder's flush of
// a new name (on Windows the write-through move, which moves the file and then fails). The other
// calls stay as they were. Made and ended while no file is being written; its end puts back the
// calls it found.
class FailingDisk {
public:
    enum class Failing { DataFlush, FolderFlush };

    explicit FailingDisk(Failing failing);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // The calls that failed so far.
    int failedCalls() const;

private:
    // The calls it replaced, as it found them.
    struct Found;
    std::unique_ptr<const Found> found_;
};

// An open descriptor whose data flush the system itself refuses: a pipe's read end on Linux
// (EINVAL), the test program's own file opened only for reading on Windows (access denied).
// Closed at the end of the scope.
class UnflushableDescriptor {
public:
    UnflushableDescriptor();
    ~UnflushableDescriptor();
    UnflushableDescriptor(const UnflushableDescriptor&) = delete;
    UnflushableDescriptor& operator=(const UnflushableDescriptor&) = delete;

    // -1 when it could not be opened.
    int get() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

} // namespace testsupport
