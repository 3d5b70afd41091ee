#pragma once

#include <QString>
#include <cstdint>

// Holds an exclusive lock on a lock file for the object's life (flock on Linux, LockFileEx on
// Windows), so a second copy of the program finds the lock taken. The system drops the lock when
// the process ends, however it ends.
class SingleInstanceLock {
public:
    // <data folder>/uploader.lock
    static QString defaultPath();

    explicit SingleInstanceLock(const QString& lockFilePath = defaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock.
    bool isHeld() const { return handle_ != noHandle; }
    // Why the lock is not held: another holder, or the file could not be opened.
    bool heldElsewhere() const { return heldElsewhere_; }
    const QString& errorText() const { return error_; }

private:
    static constexpr std::intptr_t noHandle = -1;

    std::intptr_t handle_ = noHandle; // a file descriptor or a file handle
    bool heldElsewhere_ = false;
    QString error_;
};
