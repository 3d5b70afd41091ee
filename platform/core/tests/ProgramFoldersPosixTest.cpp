/*
 * Checks how the environment decides the state, data and files folders, and that the run folder is
 * closed to other users. The path cases run in this process under EnvScope; the run folder is made
 * in a child process that gets its own TMPDIR.
 */
#include "platform/core/ProgramFolders.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EnvScope.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace programfolders;
using testsupport::EnvScope;

// The folders on Linux: the state under XDG's data folder, the run folder's mode.
namespace {

TEST(ProgramFolders, StateRootAndItsDefaults) {
    struct Case {
        const char* zerediraHome;
        const char* xdgDataHome;
        const char* stateRoot;
    } cases[] = {
        {"/srv/zeredira/", "/x", "/srv/zeredira"},
        {nullptr, "/data/xdg", "/data/xdg/havelmoor-zeredira"},
        {"", "/data/xdg/", "/data/xdg/havelmoor-zeredira"},
        {nullptr, nullptr, "/home/tester/.local/share/havelmoor-zeredira"},
        {nullptr, "", "/home/tester/.local/share/havelmoor-zeredira"},
    };
    // A fixed HOME makes the fallback paths the same on every machine.
    EnvScope home("HOME", "/home/tester");
    for (const auto& c : cases) {
        EnvScope zh("ZEREDIRA_HOME", c.zerediraHome);
        EnvScope xdg("XDG_DATA_HOME", c.xdgDataHome);
        // With ZEREDIRA_HOME empty and XDG_DATA_HOME "/data/xdg/", the empty text counts as unset
        // and the slash is not doubled: "/data/xdg/havelmoor-zeredira".
        EXPECT_EQ(stateRoot(), c.stateRoot);
        EXPECT_EQ(dataDir(), QString(c.stateRoot) + "/Data");
    }
    EXPECT_EQ(defaultFilesRoot(), "/home/tester/Havelmoor Files");
}

TEST(ProgramFolders, RunTempDirIsOwnerOnly) {
    QTemporaryDir base;
    EXPECT_EQ(testsupport::runTestInChild("ProgramFoldersChild.DISABLED_RunTempDirMode",
                                          {{"TMPDIR", base.path().toStdString()}}),
              0);
}

// Runs only in a child.
TEST(ProgramFoldersChild, DISABLED_RunTempDirMode) {
    const QString dir = runTempDir();
    ASSERT_FALSE(dir.isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace
