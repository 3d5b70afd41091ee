/*
 * Checks that the lock keeps a second process out while its object lives, lets it in afterwards,
 * and tells a failure from a lock held by another. The parent holds or releases the lock, and a
 * child tries the same file and compares what it found with EXPECT_LOCK.
 */
#include "platform/core/SingleInstanceLock.h"

#include "testsupport/ChildProcess.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Tries the lock in a child process: 0 when it found the lock as `expected` ("taken" or "held
// elsewhere").
int tryLockInChild(const QString& path, const char* expected) {
    return testsupport::runTestInChild("SingleInstanceLockChild.DISABLED_TryLock",
                                       {{"LOCK_FILE", path.toStdString()}, {"EXPECT_LOCK", expected}});
}

TEST(SingleInstanceLock, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("uploader.lock");
    {
        const SingleInstanceLock first(path);
        ASSERT_TRUE(first.isHeld()) << qPrintable(first.errorText());
        EXPECT_EQ(tryLockInChild(path, "held elsewhere"), 0);
    }
    // The block above has ended and destroyed the first lock, so the child can now take it.
    EXPECT_EQ(tryLockInChild(path, "taken"), 0) << "released with the object";
}

TEST(SingleInstanceLock, ALockFileThatCannotBeOpenedIsReported) {
    QTemporaryDir dir;
    // The folder "missing" does not exist. This must count as an error, not as another process
    // holding the lock.
    const SingleInstanceLock lock(dir.filePath("missing/uploader.lock"));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.heldElsewhere());
    EXPECT_TRUE(lock.errorText().contains("missing/uploader.lock")) << qPrintable(lock.errorText());
}

// Runs only in a child started with LOCK_FILE and EXPECT_LOCK set.
TEST(SingleInstanceLockChild, DISABLED_TryLock) {
    const SingleInstanceLock lock(qEnvironmentVariable("LOCK_FILE"));
    // "failed" matches neither expected text, so an error in the child fails the test in both
    // cases.
    const std::string found = lock.isHeld() ? "taken" : lock.heldElsewhere() ? "held elsewhere" : "failed";
    EXPECT_EQ(found, std::getenv("EXPECT_LOCK")) << lock.errorText().toStdString();
}

} // namespace
