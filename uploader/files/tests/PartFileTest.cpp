// Parts left by a writer that was killed: what the next start and the next write in the folder
// remove, and what they must leave.
#include "files/PartFile.h"

#include "files/BackupPartSweep.h"
#include "files/ZipEntryWriter.h"
#include "shell/common/TCommon.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/ZipFixture.h"

#include <QFile>
#include <QString>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::listTree;

namespace {

QString qt(const std::string& path) {
    return QString::fromStdString(path);
}

// Kills a child process in the middle of writing folder/name, as a hard stop would, and leaves
// whatever the child had on disk.
void killWhileWriting(const std::string& folder, const std::string& name) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ZipEntryWriter archive(qt(folder + "/" + name), name.substr(0, name.size() - 4));
        archive.write(std::string(4 << 20, ';'));
        const char written = 1;
        if (::write(ready[1], &written, 1) == 1)
            ::pause();
        ::_exit(1);
    }
    ::close(ready[1]);
    char written = 0;
    EXPECT_EQ(::read(ready[0], &written, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

bool isPart(const std::string& name) {
    return name.find(".part-") != std::string::npos;
}

} // namespace

// The start sweeps every folder the program writes to: the users' backup folders, the files root
// (where the multi-device offline save writes by default) and a folder the offline save used.
TEST(PartFiles, APartLeftByAKilledWriterGoesAtTheNextStartOrWriteInItsFolder) {
    enum class Where { UserBackups, FilesRoot, SavedFolder };
    const auto start = [](const std::string& saved) { removeAbandonedParts({qt(saved)}); };
    struct Case {
        const char* name;
        Where where;
        std::function<void(const std::string& folder)> next;
        std::vector<std::string> left;
    };
    const testsupport::TemporaryFolder saved;
    const Case cases[] = {
        {"the next start, a user's backups", Where::UserBackups, [&](auto&) { start(saved.path()); }, {}},
        {"the next start, the files root", Where::FilesRoot, [&](auto&) { start(saved.path()); }, {}},
        {"the next start, the folder saved into",
         Where::SavedFolder,
         [&](auto&) { start(saved.path()); },
         {}},
        {"the next archive written there",
         Where::UserBackups,
         [](const std::string& folder) {
             ZipEntryWriter other(qt(folder + "/other.csv.zip"), "other.csv");
             other.write("0;1;2;3\r\n");
             EXPECT_TRUE(other.commit());
         },
         {"other.csv.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TemporaryFolder root;
        common().setFilesRootOption([&root] { return qt(root.path()); });
        const QString written = c.where == Where::UserBackups
                                    ? common().getUserBackupDir(QStringLiteral("Aino"), 7)
                                : c.where == Where::FilesRoot ? common().getFilesRootDir()
                                                              : qt(saved.path());
        const std::string folder = QFile::encodeName(written).toStdString();
        killWhileWriting(folder, "rows.csv.zip");
        const auto leftByTheKill = listTree(written);
        ASSERT_EQ(leftByTheKill.size(), 1u);
        EXPECT_TRUE(isPart(leftByTheKill[0])) << leftByTheKill[0];
        c.next(folder);
        EXPECT_EQ(listTree(written), c.left);
        common().setFilesRootOption({});
    }
}

// Parts still being written, in the files root too, and files whose names only look like parts.
TEST(PartFiles, TheSweepLeavesLivePartsAndFilesThatAreNotParts) {
    const testsupport::TemporaryFolder folder;
    const std::string base = folder.path() + "/";
    PartFile live(base + "open.csv.zip");
    ASSERT_TRUE(live.valid());
    const std::string notParts[] = {"notes.part-abc", "notes.part-abc-de", "notes.part-", "readings2024ab",
                                    "readings.parts-2024ab"};
    for (const std::string& name : notParts)
        testsupport::writeFile(qt(base + name), "kept");
    testsupport::writeFile(qt(base + "target"), "kept");
    ASSERT_EQ(::symlink("target", (base + "link.part-abcdef").c_str()), 0);
    ASSERT_EQ(::mkdir((base + "folder.part-abcdef").c_str(), 0700), 0);

    const auto before = listTree(qt(folder.path()));
    removeAbandonedPartFiles(folder.path());
    EXPECT_EQ(listTree(qt(folder.path())), before);
    common().setFilesRootOption([&folder] { return qt(folder.path()); });
    removeAbandonedParts();
    common().setFilesRootOption({});
    EXPECT_EQ(listTree(qt(folder.path())), before);

    EXPECT_TRUE(live.moveIntoPlace());
    struct stat placed {};
    EXPECT_EQ(::stat((base + "open.csv.zip").c_str(), &placed), 0);
}
