// Parts left by a writer that was killed: what the next start and the next write in the folder
// remove, and what they must leave. A part's move never goes over a file, and a flush the system
// refuses fails it.
#include "files/PartFile.h"

#include "files/AtomicFileWriter.h"
#include "files/BackupPartSweep.h"
#include "files/SdfExportPass.h"
#include "files/SdfReader.h"
#include "files/ZipEntryWriter.h"
#include "platform/os/LockedFiles.h"
#include "shell/common/TCommon.h"
#include "testsupport/AbandonedParts.h"
#include "testsupport/FailingDisk.h"
#include "testsupport/LackingFileSystem.h"
#include "testsupport/RecordedDiskSteps.h"
#include "testsupport/SkipOnWindows.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using testsupport::killWhileWriting;
using testsupport::listTree;
using testsupport::namesAdded;

namespace {

QString qt(const std::string& path) {
    return QString::fromStdString(path);
}

const std::string partMark = ".zeredira-part-";

// The part that a writer of target killed mid-write left in target's folder; empty when it left
// none or more than one.
std::filesystem::path partLeftBehind(const std::string& target) {
    const QString folder = QFileInfo(qt(target)).path();
    const auto before = listTree(folder);
    killWhileWriting(qt(target));
    const auto added = namesAdded(before, listTree(folder));
    EXPECT_EQ(added.size(), 1u);
    return added.size() == 1 ? std::filesystem::u8path((folder + u'/').toStdString() + added[0])
                             : std::filesystem::path();
}

// Both sweeps, of the folder alone and of the folders at the start with it as the files root,
// leave it as it is.
void expectTheSweepsLeaveItAsItIs(const std::string& folder) {
    const auto before = listTree(qt(folder));
    removeAbandonedPartFiles(folder);
    EXPECT_EQ(listTree(qt(folder)), before);
    common().setFilesRootOption([&folder] { return qt(folder); });
    removeAbandonedParts();
    common().setFilesRootOption({});
    EXPECT_EQ(listTree(qt(folder)), before);
}

} // namespace

// The start sweeps every folder the program writes to: the files root (where the multi-device
// offline save writes by default), the program's folder in it, the users' folders and their
// backup folders, and a folder the offline save used. Users' files there that are only named like
// parts stay.
TEST(PartFiles, APartLeftByAKilledWriterGoesAtTheNextStartOrWriteInItsFolder) {
    enum class Where { FilesRoot, ProgramFolder, UserFolder, UserBackups, SavedFolder };
    struct Case {
        const char* name;
        Where where;
        std::function<void(const QString& folder, const QString& saved)> next;
        std::vector<std::string> written;
    };
    const auto nextStart = [](const QString&, const QString& saved) { removeAbandonedParts({saved}); };
    const Case cases[] = {
        {"the next start, the files root", Where::FilesRoot, nextStart, {}},
        {"the next start, the program's folder", Where::ProgramFolder, nextStart, {}},
        {"the next start, a user's folder", Where::UserFolder, nextStart, {}},
        {"the next start, a user's backups", Where::UserBackups, nextStart, {}},
        {"the next start, the folder saved into", Where::SavedFolder, nextStart, {}},
        {"the next archive written there",
         Where::UserBackups,
         [](const QString& folder, const QString&) {
             ZipEntryWriter other(folder + "/other.csv.zip", "other.csv");
             other.write("0;1;2;3\r\n");
             EXPECT_TRUE(other.commit());
         },
         {"other.csv.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TemporaryFolder root;
        const testsupport::TemporaryFolder saved;
        common().setFilesRootOption([&root] { return qt(root.path()); });
        const QString backups = common().getUserBackupDir(QStringLiteral("Aino"), 7);
        const QString folders[] = {common().getFilesRootDir(),
                                   common().getFilesRootDir() + u'/' + TCommon::getApplicationName(),
                                   QFileInfo(backups).path(), backups, qt(saved.path())};
        const QString folder = folders[int(c.where)];
        ASSERT_TRUE(QDir().mkpath(folder));
        testsupport::writeFilesNamedLikeParts(folder);
        const auto before = listTree(folder);
        killWhileWriting(folder + "/rows.csv");
        const auto leftByTheKill = namesAdded(before, listTree(folder));
        ASSERT_EQ(leftByTheKill.size(), 1u);
        EXPECT_EQ(leftByTheKill[0].rfind("rows.csv" + partMark, 0), 0u) << leftByTheKill[0];
        c.next(folder, qt(saved.path()));
        EXPECT_EQ(namesAdded(before, listTree(folder)), c.written);
        EXPECT_EQ(namesAdded(listTree(folder), before), std::vector<std::string>{})
            << "gone from the user's files";
        common().setFilesRootOption({});
    }
}

// Parts still being written, and files whose names only look like parts: those of other programs,
// of an older naming, a part's name with another target's name or with a check digit changed, a
// folder named as a part.
TEST(PartFiles, TheSweepLeavesLivePartsAndFilesThatAreNotParts) {
    const testsupport::TemporaryFolder folder;
    const std::string base = folder.path() + "/";
    PartFile live(base + "open.csv.zip");
    ASSERT_TRUE(live.valid());
    const std::string liveName = live.path().substr(base.size());
    const std::string suffix = liveName.substr(liveName.find(partMark) + partMark.size());
    std::string otherCheck = liveName;
    otherCheck.back() = otherCheck.back() == '0' ? '1' : '0';
    const std::string notParts[] = {"notes.part-abc",
                                    "notes.part-abc-de",
                                    "notes.part-",
                                    "readings2024ab",
                                    "readings.parts-2024ab",
                                    "open.csv.zip.part-" + suffix,
                                    "open.csv.zip.zeredira-copy-" + suffix,
                                    "shut.csv.zip" + partMark + suffix,
                                    otherCheck};
    // A folder under the name of a part that a killed writer left.
    const std::filesystem::path placed = partLeftBehind(base + "folder");
    ASSERT_FALSE(placed.empty());
    ASSERT_TRUE(std::filesystem::remove(placed));
    ASSERT_TRUE(std::filesystem::create_directory(placed));

    // Written after the writers above, whose start sweeps the folder too.
    for (const std::string& name : notParts)
        testsupport::writeFile(qt(base + name), "kept");
    testsupport::writeFilesNamedLikeParts(qt(folder.path()));
    testsupport::writeFile(qt(base + "target"), "kept");
    expectTheSweepsLeaveItAsItIs(folder.path());

    EXPECT_TRUE(live.moveIntoPlace());
    EXPECT_TRUE(QFileInfo::exists(qt(base + "open.csv.zip")));
}

TEST(PartFiles, TheSweepLeavesALinkNamedAsAPart) {
    SKIP_ON_WINDOWS("symbolic links need a privilege Windows users lack, and Wine makes none");
    const testsupport::TemporaryFolder folder;
    const std::filesystem::path placed = partLeftBehind(folder.path() + "/link");
    ASSERT_FALSE(placed.empty());
    ASSERT_TRUE(std::filesystem::remove(placed));
    testsupport::writeFile(qt(folder.path() + "/target"), "kept");
    std::filesystem::create_symlink("target", placed);
    expectTheSweepsLeaveItAsItIs(folder.path());
}

// Two writers in one folder at once: the second one's start sweeps the folder after the first
// made its part and before it locked it. The sweep takes that part for one a killed writer left
// and removes it; the first writer finds its name gone and writes under another (under Wine the
// name stays until the writer closes it, and the writer goes on with it). No part is left, and
// the target is never written over: a second writer of the same target that ends first keeps it.
TEST(PartFiles, AWriterWhosePartASweepTookBeforeItsLockWritesAnother) {
    struct Case {
        const char* name;
        // What runs between the first writer's creation of its part and its lock.
        std::function<void(const QString& folder)> between;
        std::vector<std::string> written; // by it
        std::string target = "first";     // what rows.csv holds after both
    };
    const Case cases[] = {
        {"another writer of the same target",
         [](const QString& folder) {
             AtomicFileWriter second(folder + "/rows.csv");
             second.write("second");
             EXPECT_TRUE(second.commit());
         },
         {},
         "second"},
        {"a writer of another archive",
         [](const QString& folder) {
             ZipEntryWriter other(folder + "/other.csv.zip", "other.csv");
             other.write("0;1;2;3\r\n");
             EXPECT_TRUE(other.commit());
         },
         {"other.csv.zip"}},
        {"the start's sweep", [](const QString& folder) { removeAbandonedParts({folder}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TemporaryFolder folder;
        std::vector<std::string> parts;
        testsupport::RecordedDiskSteps disk;
        disk.whenCreated = [&](const std::string& part) {
            parts.push_back(part);
            if (parts.size() == 1)
                c.between(qt(folder.path()));
        };
        AtomicFileWriter first(qt(folder.path() + "/rows.csv"));
        ASSERT_TRUE(first.isOpen());
        first.write("first");
        const bool placed = c.target == "first";
        EXPECT_EQ(first.commit(), placed);
        EXPECT_EQ(first.nameTaken(), !placed);

        ASSERT_FALSE(parts.empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(parts[0])));
        EXPECT_EQ(testsupport::readFile(qt(folder.path() + "/rows.csv")),
                  QByteArray::fromStdString(c.target));
        std::vector<std::string> expected = c.written;
        expected.push_back("rows.csv");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listTree(qt(folder.path())), expected);
    }
}

namespace {

const TDateTime plainStart = TDateTime::encode(2024, 1, 1, 8, 1, 0);
const TDateTime movingStart = TDateTime::encode(2024, 1, 1, 11, 1, 0);

// A log without samples and one with, as a recorder prepared for a group gives them.
std::vector<IbiDataElement> groupLogs() {
    IbiDataElement plain;
    plain.start = plainStart;
    *plain.rr = {800, 810, 820};
    plain.duration = rrSum(*plain.rr);
    IbiDataElement moving;
    moving.start = movingStart;
    *moving.rr = {700, 710};
    moving.duration = rrSum(*moving.rr);
    moving.acc16bit = true;
    moving.gScale = 8;
    moving.accInterval = 0.02;
    for (int i = 0; i < 300; ++i)
        moving.acc16Samples->push_back({std::int16_t(i), std::int16_t(-i), std::int16_t(i % 9)});
    return {plain, moving};
}

} // namespace

// Another program saving into the folder takes a record's name after this save claimed it and
// before its SDF file's move: the move leaves the other program's file, and the record's files,
// the archive written ahead among them, take the next free name. So on every file system the
// moves can meet, those without the rename flag or hard links among them (FUSE mounts, FAT).
TEST(PartFiles, ANameAnotherWriterTookMeanwhileStaysAndTheRecordTakesTheNext) {
    using testsupport::LackingFileSystem;
    for (const LackingFileSystem::Lacking lacking : LackingFileSystem::kinds()) {
        SCOPED_TRACE(LackingFileSystem::nameOf(lacking));
        const testsupport::TemporaryFolder folder;
        const QString root = qt(folder.path());
        const std::vector<IbiDataElement> logs = groupLogs();
        testsupport::RecordedDiskSteps disk;
        disk.whenCreated = [&](const std::string& part) {
            for (const char* taken : {"team_01_01_2024_08_01_00.sdf", "team_01_01_2024_11_01_00.sdf"}) {
                if (part.find(taken) != std::string::npos) {
                    EXPECT_TRUE(
                        testsupport::writeFile(root + u'/' + QLatin1String(taken), "the other program's"));
                }
            }
        };
        SdfExportPass pass;
        pass.items = &logs;
        pass.folder = root;
        pass.prefix = QStringLiteral("team");
        pass.preparedArchive = [&](const IbiDataElement& log) {
            PreparedArchive prepared;
            prepared.base = SdfExportPass::claimBasePath(root, QStringLiteral("team"), log.start);
            CSVExporter header;
            header.path = prepared.base + ".csv";
            header.is16Bit = true;
            header.samplePeriod = log.accInterval;
            prepared.archive = std::make_unique<CsvArchiveStream>(header);
            prepared.archive->append(*log.acc16Samples);
            return std::optional<PreparedArchive>(std::move(prepared));
        };
        {
            const LackingFileSystem fileSystem(lacking);
            ASSERT_EQ(pass.run(WorkerHooks{}), SdfExportPass::Finished);
            EXPECT_EQ(fileSystem.refusedCalls() > 0, lacking != LackingFileSystem::Lacking::Nothing);
        }

        EXPECT_EQ(listTree(root), (std::vector<std::string>{
                                      "team_01_01_2024_08_01_00.sdf", "team_01_01_2024_08_01_00_2.sdf",
                                      "team_01_01_2024_11_01_00.sdf", "team_01_01_2024_11_01_00_2.csv.zip",
                                      "team_01_01_2024_11_01_00_2.sdf"}));
        for (const char* taken : {"team_01_01_2024_08_01_00.sdf", "team_01_01_2024_11_01_00.sdf"})
            EXPECT_EQ(testsupport::readFile(root + u'/' + QLatin1String(taken)), "the other program's");
        EXPECT_EQ(testsupport::listZip(root + "/team_01_01_2024_11_01_00_2.csv.zip").at(0).name,
                  "team_01_01_2024_11_01_00_2.csv");
        const std::vector<std::string> events = disk.events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "name taken team_01_01_2024_08_01_00.sdf"), 1);
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        ASSERT_EQ(SdfReader::parseSdfFile(root + "/team_01_01_2024_08_01_00_2.sdf", start, rr, notes), 0);
        EXPECT_EQ(rr, *logs[0].rr);
    }
}

// A save onto a disk that fails takes back only the names it created: the file the user keeps
// under a record's name stays as it was, whichever step fails.
TEST(PartFiles, AFailedSaveRemovesOnlyTheNamesItCreated) {
    using Failing = testsupport::FailingDisk::Failing;
    using Step = testsupport::RecordedDiskSteps::Step;
    using testsupport::LackingFileSystem;
    struct Case {
        const char* name;
        std::optional<Failing> disk;  // beneath the system's calls
        std::optional<Step> recorded; // a step that fails without being taken
    } cases[] = {
        {"the data flush fails", Failing::DataFlush, std::nullopt},
        {"the folder flush fails after the move", Failing::FolderFlush, std::nullopt},
        {"the folder flush is refused", std::nullopt, Step::FolderFlush},
    };
    for (const LackingFileSystem::Lacking lacking : LackingFileSystem::kinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(LackingFileSystem::nameOf(lacking)) + ", " + c.name);
            const testsupport::TemporaryFolder folder;
            const QString root = qt(folder.path());
            ASSERT_TRUE(testsupport::writeFile(root + "/group_a_01_01_2024_08_01_00.sdf", "the user's own"));
            const std::vector<IbiDataElement> logs = groupLogs();
            SdfExportPass pass;
            pass.items = &logs;
            pass.folder = root;
            pass.prefix = QStringLiteral("group_a");
            {
                const LackingFileSystem fileSystem(lacking);
                testsupport::RecordedDiskSteps steps;
                steps.fail(c.recorded);
                std::optional<testsupport::FailingDisk> disk;
                if (c.disk)
                    disk.emplace(*c.disk);
                EXPECT_EQ(pass.run(WorkerHooks{}), SdfExportPass::SomeFilesFailed);
                if (disk) {
                    EXPECT_GT(disk->failedCalls(), 0);
                }
            }
            pass.removeWrittenFiles();
            EXPECT_EQ(listTree(root), std::vector<std::string>{"group_a_01_01_2024_08_01_00.sdf"});
            EXPECT_EQ(testsupport::readFile(root + "/group_a_01_01_2024_08_01_00.sdf"), "the user's own");
        }
    }
}

// The flushes go to the system, and a flush the system refuses fails the commit: a descriptor it
// cannot flush, and a disk beneath that fails the data's flush or the new name's.
TEST(PartFiles, AFlushTheSystemRefusesFailsTheCommit) {
    const testsupport::UnflushableDescriptor refused;
    ASSERT_GE(refused.get(), 0);
    EXPECT_FALSE(lockedfiles::flushData(refused.get()));

    using Failing = testsupport::FailingDisk::Failing;
    for (const Failing failing : {Failing::DataFlush, Failing::FolderFlush}) {
        SCOPED_TRACE(failing == Failing::DataFlush ? "the data flush fails" : "the folder flush fails");
        const testsupport::TemporaryFolder folder;
        const testsupport::FailingDisk disk(failing);
        AtomicFileWriter file(qt(folder.path() + "/day.sdf"));
        ASSERT_TRUE(file.isOpen());
        file.write("rows");
        EXPECT_FALSE(file.commit());
        EXPECT_FALSE(file.nameTaken());
        EXPECT_EQ(disk.failedCalls(), 1);
        EXPECT_TRUE(listTree(qt(folder.path())).empty());
    }
}
