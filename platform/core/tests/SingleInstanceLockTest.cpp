#include "platform/core/SingleInstanceLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tries the lock in a forked child: 0 taken, 1 held elsewhere, 2 other failure.
int tryLockInChild(const QString& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const SingleInstanceLock lock(path);
        ::_exit(lock.isHeld() ? 0 : lock.heldElsewhere() ? 1 : 2);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(SingleInstanceLock, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("uploader.lock");
    {
        const SingleInstanceLock first(path);
        ASSERT_TRUE(first.isHeld()) << qPrintable(first.errorText());
        EXPECT_EQ(tryLockInChild(path), 1);
    }
    EXPECT_EQ(tryLockInChild(path), 0) << "released with the object";
}

TEST(SingleInstanceLock, ALockFileThatCannotBeOpenedIsReported) {
    QTemporaryDir dir;
    const SingleInstanceLock lock(dir.filePath("missing/uploader.lock"));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.heldElsewhere());
    EXPECT_TRUE(lock.errorText().contains("missing/uploader.lock")) << qPrintable(lock.errorText());
}

} // namespace
