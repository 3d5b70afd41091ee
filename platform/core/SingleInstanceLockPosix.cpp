/*
 * Tries for the lock once, without waiting; the open descriptor marks success, and closing it
 * releases the lock. The file stays on disk.
 */
#include "platform/core/SingleInstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(const QString& lockFilePath) {
    const QByteArray path = QFile::encodeName(lockFilePath);
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // on after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("Cannot open %1: %2")
                     .arg(lockFilePath, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, as the calls below may change errno.
        const int cause = errno;
        heldElsewhere_ = cause == EWOULDBLOCK;
        error_ = heldElsewhere_ ? QStringLiteral("%1 is locked by another process.").arg(lockFilePath)
                                : QStringLiteral("Cannot lock %1: %2")
                                      .arg(lockFilePath, QString::fromLocal8Bit(std::strerror(cause)));
        ::close(fd);
        return;
    }
    handle_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (isHeld())
        ::close(int(handle_));
}
