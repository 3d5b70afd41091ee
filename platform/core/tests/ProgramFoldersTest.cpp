/*
 * Checks the folder functions that behave alike on both systems: finding the program's folder,
 * making folders, trimming separators and the life of the run folder. That last check takes two
 * processes: a child makes the folder and writes its path to a record file, then exits, and the
 * parent reads the path and looks whether the folder is gone.
 */
#include "platform/core/ProgramFolders.h"

#include "testsupport/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace programfolders;

namespace {

TEST(ProgramFolders, ProgramDirHoldsThisProgram) {
    const QString dir = programDir();
    EXPECT_FALSE(dir.endsWith(u'/'));
    // The test program's file name depends on the system; finding either one is enough.
    const QStringList names{QStringLiteral("platform_folder_tests"),
                            QStringLiteral("platform_folder_tests.exe")};
    EXPECT_FALSE(QDir(dir).entryList(names, QDir::Files).isEmpty()) << qPrintable(dir);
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
    // The first path is the file itself, the second lies two levels below it. In both cases the
    // error must contain the path of the file that blocks the way.
    for (const QString& wanted : {root.filePath("Data"), root.filePath("Data/sub/deeper")}) {
        // Cleared so that the text of the previous pass cannot satisfy the checks below.
        error.clear();
        EXPECT_FALSE(createFolder(wanted, &error));
        EXPECT_TRUE(error.contains(root.filePath("Data"))) << qPrintable(error);
        EXPECT_TRUE(error.contains("not a folder")) << qPrintable(error);
    }
    EXPECT_FALSE(createFolder(QString(), &error));
}

TEST(ProgramFolders, TrailingSeparatorsAreDropped) {
    EXPECT_EQ(withoutTrailingSeparator("/a/b//"), "/a/b");
    // The root's only slash stays, since without it the path would be empty.
    EXPECT_EQ(withoutTrailingSeparator("/"), "/");
    EXPECT_EQ(withoutTrailingSeparator(""), "");
}

TEST(ProgramFolders, RunTempDirIsGoneAfterExit) {
    QTemporaryDir base;
    const QString record = base.filePath("record.txt");
    // Removal happens at process exit, so only a process that outlives the child can see it. The
    // three variables cover the names that Linux and Windows use for the temporary folder.
    ASSERT_EQ(testsupport::runTestInChild("ProgramFoldersChild.DISABLED_RunTempDir",
                                          {{"RECORD_FILE", record.toStdString()},
                                           {"TMPDIR", base.path().toStdString()},
                                           {"TMP", base.path().toStdString()},
                                           {"TEMP", base.path().toStdString()}}),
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
    // A second call in the same process must give the same folder, not a new one.
    EXPECT_EQ(runTempDir(), dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The file is left behind on purpose: removal at exit must cope with a folder that is not
    // empty.
    QFile inside(dir + "/leftover.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("x");
    inside.close();
    QFile record(qEnvironmentVariable("RECORD_FILE"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(dir.toUtf8());
}

} // namespace
