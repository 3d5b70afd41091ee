#include "platform/core/ProgramFolders.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/EnvScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace programfolders;
using testsupport::EnvScope;

namespace {

TEST(ProgramFolders, ProgramDirHoldsThisProgram) {
    const QString dir = programDir();
    EXPECT_FALSE(dir.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo::exists(dir + "/platform_core_tests")) << qPrintable(dir);
}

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
    EnvScope home("HOME", "/home/tester");
    for (const auto& c : cases) {
        EnvScope zh("ZEREDIRA_HOME", c.zerediraHome);
        EnvScope xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(stateRoot(), c.stateRoot);
        EXPECT_EQ(dataDir(), QString(c.stateRoot) + "/Data");
    }
    EXPECT_EQ(defaultFilesRoot(), "/home/tester/Havelmoor Files");
}

TEST(ProgramFolders, CreateFolderMakesParentsAndNamesWhatIsInTheWay) {
    QTemporaryDir root;
    QString error;
    EXPECT_TRUE(createFolder(root.filePath("a/b/c"), &error));
    EXPECT_TRUE(QFileInfo(root.filePath("a/b/c")).isDir());
    EXPECT_TRUE(createFolder(root.filePath("a/b/c"), &error)) << "an existing folder is fine";

    QFile file(root.filePath("Data"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& wanted : {root.filePath("Data"), root.filePath("Data/sub/deeper")}) {
        error.clear();
        EXPECT_FALSE(createFolder(wanted, &error));
        EXPECT_TRUE(error.contains(root.filePath("Data"))) << qPrintable(error);
        EXPECT_TRUE(error.contains("not a folder")) << qPrintable(error);
    }
    EXPECT_FALSE(createFolder(QString(), &error));
}

TEST(ProgramFolders, TrailingSeparatorsAreDropped) {
    EXPECT_EQ(withoutTrailingSeparator("/a/b//"), "/a/b");
    EXPECT_EQ(withoutTrailingSeparator("/"), "/");
    EXPECT_EQ(withoutTrailingSeparator(""), "");
}

TEST(ProgramFolders, RunTempDirIsPrivateAndGoneAfterExit) {
    QTemporaryDir base;
    const QString record = base.filePath("record.txt");
    ASSERT_EQ(testsupport::runTestInChild(
                  "ProgramFoldersChild.DISABLED_RunTempDir",
                  {{"TMPDIR", base.path().toStdString()}, {"RECORD_FILE", record.toStdString()}}),
              0);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString made = QString::fromUtf8(recorded.readAll());
    EXPECT_TRUE(made.startsWith(base.path() + "/havelmoor-zeredira-")) << qPrintable(made);
    EXPECT_FALSE(QFileInfo::exists(made)) << "removed at exit";
}

// Runs only in a child: makes the run folder, puts a file in it and records its path.
TEST(ProgramFoldersChild, DISABLED_RunTempDir) {
    const QString dir = runTempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(runTempDir(), dir);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    QFile inside(dir + "/leftover.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("x");
    inside.close();
    QFile record(QString::fromLocal8Bit(std::getenv("RECORD_FILE")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(dir.toUtf8());
}

} // namespace
