#include "platform/core/InstallManifest.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/OwnerAccessOnly.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A manifest that its reader may not read, by POSIX file modes.
namespace {

TEST(InstallManifest, UnreadableManifestIsInvalid) {
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked.ini");
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nInstallDirectory=/opt/z\nVersion=1\n");
    file.close();
    // Root, who reads through any mode, reads it in a child process without that privilege.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    EXPECT_EQ(testsupport::runTestInChild("InstallManifestChild.DISABLED_UnreadableManifestIsInvalid",
                                          {{"UNREADABLE_MANIFEST", locked.toStdString()}}),
              0);
}

// Runs only in a child started with UNREADABLE_MANIFEST set.
TEST(InstallManifestChild, DISABLED_UnreadableManifestIsInvalid) {
    ASSERT_EQ(testsupport::keepOwnerAccessOnly(), "");
    const QString path = qEnvironmentVariable("UNREADABLE_MANIFEST");
    ASSERT_FALSE(QFile(path).open(QIODevice::ReadOnly)) << "the manifest is readable here";
    EXPECT_FALSE(InstallManifest::read(path));
}

} // namespace
