// The offline save over the reading facade with fake reader windows, the real SDF export into
// temporary folders and a dispatcher the test pumps: every end of the flow, the files written,
// and when the recorder is erased, also when the folder cannot be made, the disk fills up or a
// file cannot be flushed to the disk.
#include "files/SdfReader.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/RecordedDiskSteps.h"
#include "testsupport/UnwritableFolders.h"
#include "testsupport/Waiting.h"
#include "workflows/single/SaveTarget.h"
#include "workflows/single/TOfflineHandler.h"
#include "workflows/single/tests/FlowFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

const TDateTime firstStart = TDateTime::encode(2015, 3, 24, 8, 15, 0);
const TDateTime secondStart = TDateTime::encode(2015, 3, 24, 11, 0, 5);

std::vector<IbiDataElement> twoLogs() {
    IbiDataElement plain;
    plain.start = firstStart;
    for (int i = 0; i < 400; ++i)
        plain.rr->push_back(std::uint16_t(700 + i % 90));
    plain.duration = rrSum(*plain.rr);
    IbiDataElement moving;
    moving.start = secondStart;
    *moving.rr = {810, 820, 830};
    moving.duration = rrSum(*moving.rr);
    moving.acc16bit = true;
    moving.gScale = 8;
    moving.accInterval = 0.02;
    for (int i = 0; i < 300; ++i)
        moving.acc16Samples->push_back({std::int16_t(i), std::int16_t(-i), std::int16_t(i * 3)});
    return {plain, moving};
}

class OfflineHandlerTest : public ::testing::Test {
protected:
    OfflineHandlerTest() {
        TOfflineHandler::Environment environment;
        environment.reader = &facade.reader;
        environment.messages = &user;
        environment.progress = &user;
        environment.dispatcher = &facade.dispatcher;
        environment.savedFolder = [this] { return storedFolder.value_or(QStringLiteral("/files-root")); };
        environment.storeFolder = [this](const QString& folder) { storedFolder = folder; };
        environment.chooseFile = [this](const QString& folder, const QString& name, const QString& titleId) {
            dialogs << folder + u'|' + name + u'|' + titleId;
            return chosenPath;
        };
        environment.pollIntervalMs = 5;
        handler = std::make_unique<TOfflineHandler>(environment);
        handler->OnFinished = [this] { ++finished; };
    }

    // Reads the recorder with the window ending as given, then lets the export run to its end.
    void run(int result, bool errorFlag = false) {
        facade.found(2);
        facade.second.state.readOutcome.errorFlag = errorFlag;
        facade.second.state.readOutcome.result = result;
        handler->start();
        facade.dispatcher.pump();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !handler->exporting(); }));
        facade.dispatcher.pump();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(facade.reader.deviceType, TIbiDeviceReader::NoDevice) << "the facade is reset";
    }

    static QStringList files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    FakeFacade facade;
    RecordingMessages user;
    std::optional<QString> storedFolder;
    QString chosenPath;
    QStringList dialogs;
    std::unique_ptr<TOfflineHandler> handler;
    int finished = 0;
    QTemporaryDir root;
};

TEST_F(OfflineHandlerTest, EndsWithoutFilesOrErasingUnlessEveryFileWasWritten) {
    struct Case {
        const char* name;
        bool errorFlag;
        int result;
        std::vector<IbiDataElement> results;
        bool cancelDialog;
        QStringList said;
        int erases;
        int dialogs;
        bool eraseBox = true;
    } cases[] = {
        {"the read fails", true, 1, twoLogs(), false, {"connection problem: Havelmoor Hartwatch 2"}, 0, 0},
        {"the reader window is cancelled", false, 2, twoLogs(), false, {}, 0, 0},
        {"OK with nothing ticked: nothing stored, nothing erased",
         false,
         1,
         {},
         false,
         {"nothing loaded, nothing erased"},
         0,
         0},
        {"OK with nothing ticked and the erase box not ticked", false, 1, {}, false, {}, 0, 0, false},
        {"the save dialog is cancelled", false, 1, twoLogs(), true, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facade.second.state = {};
        facade.second.state.readOutcome.results = c.results;
        facade.second.state.readOutcome.eraseRequested = c.eraseBox;
        user = {};
        dialogs.clear();
        finished = 0;
        chosenPath = c.cancelDialog ? QString() : root.filePath(QStringLiteral("group_a"));
        run(c.result, c.errorFlag);
        EXPECT_EQ(user.said, c.said);
        EXPECT_EQ(facade.second.state.deletes, c.erases);
        EXPECT_EQ(dialogs.size(), c.dialogs);
        EXPECT_TRUE(files(root.path()).isEmpty());
    }
}

TEST_F(OfflineHandlerTest, WritesEveryResultIntoACreatedFolderThenErases) {
    const QString folder = root.filePath(QStringLiteral("new/deeper"));
    chosenPath = folder + QStringLiteral("/group_a");
    facade.second.state.readOutcome.results = twoLogs();
    run(1);

    EXPECT_EQ(dialogs, QStringList{"/files-root|firstname_lastname|form_offline_text4"});
    EXPECT_EQ(storedFolder, folder);
    EXPECT_EQ(files(folder),
              (QStringList{"group_a_24_03_2015_08_15_00.sdf", "group_a_24_03_2015_11_00_05.csv.zip",
                           "group_a_24_03_2015_11_00_05.sdf"}));
    EXPECT_EQ(user.progress, (QStringList{"show form_offline_text1 form_offline_text2", "close"}));
    EXPECT_EQ(user.said, QStringList{"saved to files"});
    EXPECT_EQ(facade.second.state.deletes, 1);

    TDateTime start;
    std::vector<std::uint16_t> rr;
    QString notes;
    ASSERT_EQ(SdfReader::parseSdfFile(folder + QStringLiteral("/group_a_24_03_2015_08_15_00.sdf"), start, rr,
                                      notes),
              0);
    EXPECT_EQ(rr, *twoLogs()[0].rr);

    // The next save opens on this folder.
    dialogs.clear();
    chosenPath.clear();
    finished = 0;
    run(1);
    EXPECT_EQ(dialogs, QStringList{folder + QStringLiteral("|firstname_lastname|form_offline_text4")});
}

TEST_F(OfflineHandlerTest, FailedWritesLeaveTheRecorderAndNoFileUnderItsFinalName) {
    for (const UnwritableFolder& c : unwritableFolders(root.path())) {
        SCOPED_TRACE(c.name);
        facade.second.state = {};
        facade.second.state.readOutcome.results = twoLogs();
        user = {};
        finished = 0;
        chosenPath = c.folder + QStringLiteral("/group_a");
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.diskFull)
                limit.emplace(64);
            run(1);
        }
        EXPECT_EQ(user.said, QStringList{"save failed: " + c.folder});
        EXPECT_EQ(facade.second.state.deletes, 0);
        EXPECT_TRUE(files(c.folder).isEmpty()) << files(c.folder).join(' ').toStdString();
    }
}

TEST_F(OfflineHandlerTest, NameWithSeparatorsIsReducedToItsLastPart) {
    struct Case {
        QString chosen;
        QString folder;
        QString prefix;
    } cases[] = {
        {"/data/group_a", "/data", "group_a"},
        {"/data/..\\..\\etc\\group_b", "/data", "group_b"},
        {"/data/sub\\", "/data", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const singleflows::SaveTarget target = singleflows::saveTarget(c.chosen);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.prefix, c.prefix);
    }

    chosenPath = root.path() + QStringLiteral("/..\\..\\group_b");
    facade.second.state.readOutcome.results = twoLogs();
    run(1);
    EXPECT_EQ(files(root.path()).size(), 3);
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("group_b_24_03_2015_08_15_00.sdf"))));
}

// Every file the erase relies on is on the disk before it: its data, then its name, then its
// folder's entry; a step that fails leaves the recorder as it was and none of the save's files.
TEST_F(OfflineHandlerTest, ErasesOnlyAfterEveryFileIsOnTheDisk) {
    using Step = testsupport::RecordedDiskSteps::Step;
    // A file's steps in their order, the folder's flush naming the folder.
    auto stepsOf = [](const std::string& name, const QString& folder) {
        return std::vector<std::string>{"written " + name, "data flushed " + name, "renamed " + name,
                                        "folder flushed " + folder.toStdString()};
    };
    struct Case {
        const char* name;
        std::optional<Step> failing;
        std::size_t stepsOfTheFirstFile; // taken up to the failing one
    } cases[] = {
        {"every step taken", std::nullopt, 4},
        {"the data cannot be flushed", Step::DataFlush, 2},
        {"the rename fails", Step::Rename, 3},
        {"the folder cannot be flushed", Step::FolderFlush, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own, where the save's files get the names a first save gets; made
        // beforehand, so that the save makes none.
        const QString folder = root.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        testsupport::RecordedDiskSteps disk;
        disk.fail(c.failing);
        facade.second.state = {};
        facade.second.state.readOutcome.results = twoLogs();
        facade.second.state.onDelete = [&disk] { disk.note("erase"); };
        user = {};
        finished = 0;
        chosenPath = folder + QStringLiteral("/group_a");
        run(1);
        const std::vector<std::string> events = disk.events();
        if (!c.failing) {
            std::vector<std::string> expected;
            for (const char* name : {"group_a_24_03_2015_08_15_00.sdf", "group_a_24_03_2015_11_00_05.sdf",
                                     "group_a_24_03_2015_11_00_05.csv.zip"}) {
                const std::vector<std::string> steps = stepsOf(name, folder);
                expected.insert(expected.end(), steps.begin(), steps.end());
            }
            expected.push_back("erase");
            EXPECT_EQ(events, expected);
            EXPECT_EQ(user.said, QStringList{"saved to files"});
            EXPECT_EQ(facade.second.state.deletes, 1);
            EXPECT_EQ(files(folder).size(), 3);
            continue;
        }
        // The first file's steps end at the failing one; the later files fail alike.
        std::vector<std::string> expected = stepsOf("group_a_24_03_2015_08_15_00.sdf", folder);
        expected.resize(c.stepsOfTheFirstFile);
        expected.back() = "failed: " + expected.back();
        ASSERT_GE(events.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + std::ptrdiff_t(expected.size())),
                  expected);
        EXPECT_EQ(std::count(events.begin(), events.end(), "erase"), 0);
        EXPECT_EQ(user.said, QStringList{"save failed: " + folder});
        EXPECT_EQ(facade.second.state.deletes, 0);
        EXPECT_TRUE(files(folder).isEmpty()) << files(folder).join(' ').toStdString();

        // Saved again once the disk takes the files, they get the names the failed save gave back.
        disk.fail(std::nullopt);
        facade.second.state.readOutcome.results = twoLogs();
        user = {};
        finished = 0;
        run(1);
        EXPECT_EQ(files(folder),
                  (QStringList{"group_a_24_03_2015_08_15_00.sdf", "group_a_24_03_2015_11_00_05.csv.zip",
                               "group_a_24_03_2015_11_00_05.sdf"}));
        EXPECT_EQ(facade.second.state.deletes, 1);
    }
}

// The folders the save makes are on the disk before the erase: each new one's name is flushed in
// the folder that holds it, before the files' steps; a name that cannot be flushed fails the save
// before anything is written.
TEST_F(OfflineHandlerTest, FoldersTheSaveMakesAreOnTheDiskBeforeTheErase) {
    using Step = testsupport::RecordedDiskSteps::Step;
    for (const bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "the folder flush fails" : "every flush taken");
        const QString top = root.filePath(flushFails ? QStringLiteral("failing") : QStringLiteral("made"));
        const QString folder = top + QStringLiteral("/later");
        testsupport::RecordedDiskSteps disk;
        if (flushFails)
            disk.fail(Step::FolderFlush);
        facade.second.state = {};
        facade.second.state.readOutcome.results = twoLogs();
        facade.second.state.onDelete = [&disk] { disk.note("erase"); };
        user = {};
        finished = 0;
        chosenPath = folder + QStringLiteral("/grp");
        run(1);
        std::vector<std::string> events = disk.events();
        if (flushFails) {
            EXPECT_EQ(events,
                      std::vector<std::string>{"failed: folder flushed " + root.path().toStdString()});
            EXPECT_EQ(user.said, QStringList{"save failed: " + folder});
            EXPECT_EQ(facade.second.state.deletes, 0);
            continue;
        }
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
                  (std::vector<std::string>{"folder flushed " + root.path().toStdString(),
                                            "folder flushed " + top.toStdString(),
                                            "written grp_24_03_2015_08_15_00.sdf"}));
        EXPECT_EQ(events.back(), "erase");
        EXPECT_EQ(user.said, QStringList{"saved to files"});
        EXPECT_EQ(facade.second.state.deletes, 1);
        EXPECT_EQ(files(folder).size(), 3);
    }
}

// A save that writes some files and fails on others takes back what it wrote: a prefix so long
// that only the archive's part name is over the system's limit leaves both SDF files and the
// plain text written in the archive's place.
TEST_F(OfflineHandlerTest, AFailedSaveRemovesTheFilesItWrote) {
    const QString folder = root.filePath(QStringLiteral("long"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString prefix(197, u'p');
    QFile userFile(folder + QStringLiteral("/the user's own.csv"));
    ASSERT_TRUE(userFile.open(QIODevice::WriteOnly));
    userFile.close();
    facade.second.state.readOutcome.results = twoLogs();
    chosenPath = folder + u'/' + prefix;
    std::vector<std::string> renamed;
    {
        testsupport::RecordedDiskSteps disk;
        run(1);
        for (const std::string& event : disk.events())
            if (event.rfind("renamed ", 0) == 0)
                renamed.push_back(event.substr(8));
    }
    const std::string stem = prefix.toStdString();
    EXPECT_EQ(renamed,
              (std::vector<std::string>{stem + "_24_03_2015_08_15_00.sdf", stem + "_24_03_2015_11_00_05.sdf",
                                        stem + "_24_03_2015_11_00_05.csv"}));
    EXPECT_EQ(user.said, QStringList{"save failed: " + folder});
    EXPECT_EQ(facade.second.state.deletes, 0);
    EXPECT_EQ(files(folder), QStringList{"the user's own.csv"});
}

// A prefix that Windows would take for a stream or a device is refused aloud before anything is
// written or erased; one it keeps as it is, in any alphabet, names the files.
TEST_F(OfflineHandlerTest, PrefixesWindowsWouldChangeAreRefusedAloud) {
    struct Case {
        QString prefix;
        bool refused;
    } cases[] = {
        {"a:b", true},   {"CON.x", true},        {"lpt1 .y", true},
        {"Aho.", false}, {"\u010coarvi", false}, {"..\uff0f..\uff0ftyped-b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        QTemporaryDir folder;
        facade.second.state = {};
        facade.second.state.readOutcome.results = twoLogs();
        user = {};
        finished = 0;
        chosenPath = folder.filePath(c.prefix);
        run(1);
        EXPECT_EQ(user.said, QStringList{c.refused ? "unusable prefix" : "saved to files"});
        EXPECT_EQ(facade.second.state.deletes, c.refused ? 0 : 1);
        const QStringList written = files(folder.path());
        if (c.refused)
            EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
        else
            EXPECT_EQ(written.size(), 3);
        for (const QString& name : written)
            EXPECT_TRUE(name.startsWith(c.prefix + u'_')) << name.toStdString();
        EXPECT_TRUE(files(QFileInfo(folder.path()).path()).filter(QStringLiteral("typed-b")).isEmpty());
    }
}

} // namespace
