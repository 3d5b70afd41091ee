#pragma once

#include <QString>

// Holds an exclusive flock on a lock file for the object's life, so a second copy of the program
// finds the lock taken. The kernel drops the lock when the process ends, however it ends.
class SingleInstanceLock {
public:
    // <data folder>/uploader.lock
    static QString defaultPath();

    explicit SingleInstanceLock(const QString& lockFilePath = defaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock.
    bool isHeld() const { return fd_ >= 0; }
    // Why the lock is not held: another holder, or the file could not be opened.
    bool heldElsewhere() const { return heldElsewhere_; }
    const QString& errorText() const { return error_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    QString error_;
};
