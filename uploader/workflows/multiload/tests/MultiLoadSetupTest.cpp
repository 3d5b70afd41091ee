/*
 * Drives the online and offline set-up windows of the multi-recorder load end to end against
 * simulated recorders and a loopback web service. The fixture connects both windows and their
 * progress windows to shared services and temporary folders. Each test queues a step with
 * whenRowsShown before it calls showModal; the step then works the grid, menus and buttons from
 * inside the modal loop. Once showModal returns, the test checks what reached the service or the
 * disk. Prompts and warnings are captured rather than shown to a person, so their texts can be
 * compared as well.
 */
#include "files/SdfReader.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchDevice.h"
#include "recorders/reading/TFormMeasurementSelection.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/Conversions.h"
#include "webservice/ThreadedWSApi.h"
#include "workflows/multiload/TFormMultiDeviceLoad.h"
#include "workflows/multiload/TFormMultiLoad.h"
#include "workflows/multiload/TFormMultiLoadOffline.h"
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"
#include "workflows/multiload/ThreadedLoadServices.h"
#include "workflows/multiload/tests/RecorderFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace multiload;
using testing::ElementsAre;
using namespace multiloadtest;

namespace {

// Three recorders: A (no reservation), B (reserved on the service for person 10, assessment 100)
// and C, whose settings cannot be read.
class MultiLoadSetupTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::useEnglishTexts();
        front.initialize();
        sim.simulator.addRecorder("HWAAAA000001")->addMeasurement(measurement(1, 9));
        sim.simulator.addRecorder("HWBBBB000002")->addMeasurement(measurement(5, 10));
        auto unreadable = sim.simulator.addRecorder("HWCCCC000003");
        unreadable->addMeasurement(measurement(7, 11));
        // The fault leaves the third recorder connected but gives it no row: the tests find two
        // rows, while its serial still goes out in the reservation request.
        hw2sim::Faults faults;
        faults.settingsWrongFirstByte = true;
        unreadable->setFaults(faults);
        loop.service.withData([](analysis::ServiceData& data) {
            data.reservations.push_back({"HWBBBB000002", 10, 100, 1262390400000});
        });
        // Both progress windows get the same load services and backup folder. The casts give the
        // braced list one element type, since the two objects have different classes. The export
        // callback writes nothing and just reports success.
        for (LoadProgressWindow* run :
             {static_cast<LoadProgressWindow*>(&onlineRun), static_cast<LoadProgressWindow*>(&offlineRun)}) {
            LoadProgressWindow::Environment environment = programLoadEnvironment();
            environment.run.services = &loadServices;
            environment.run.pollIntervalMs = 20;
            environment.run.backupFolder = [this](const QString&, std::int64_t) { return backups.path(); };
            environment.run.exportRRFiles = [] { return true; };
            run->setEnvironment(environment);
        }
        // One local environment serves both set-up windows: after the online window has received
        // it, only the run pointer is changed for the offline one. Warnings from either window
        // therefore land in the same list.
        LoadSetupWindow::Environment environment = online.setupEnvironment();
        environment.run = &onlineRun;
        environment.showWarning = [this](const QString& message, const QString&) { warnings << message; };
        online.setEnvironment(environment);
        environment.run = &offlineRun;
        offline.setEnvironment(environment);
        // The person chooser reads the chosenPerson member when it is called, so a test can change
        // the member between two menu choices and get a different person each time.
        online.setServices({&front, [this] { return chosenPerson; }, {}, [this] { ++serviceErrors; }});
        offline.setSaveFolder([this] { return files.path(); });
    }
    // Runs before the members are destroyed, so the API front is finalized while the loopback
    // service it talks to still exists.
    void TearDown() override { front.finalize(); }

    // The grid row that shows the serial.
    static int gridRowOf(const LoadSetupWindow& window, const QString& serial) {
        // Row 0 is the header, so the search starts at 1. Grid row 1 therefore corresponds to
        // rows()[0]. An unknown serial gives -1.
        for (int row = 1; row < window.TheGrid->rowCount(); ++row) {
            if (window.TheGrid->cell(0, row) == serial)
                return row;
        }
        return -1;
    }

    // Runs the step inside the window's modal show once its rows are there.
    void whenRowsShown(LoadSetupWindow& window, std::function<void()> step) {
        // The timer can fire only once an event loop runs, which is the one inside showModal, so
        // this must be called before showModal. The step is captured by value because this
        // function has returned by then.
        QTimer::singleShot(0, &window, [&window, step] {
            const bool shown = testsupport::waitUntil(
                [&] { return window.isVisible() && !window.reading() && !window.rows().empty(); });
            EXPECT_TRUE(shown);
            if (shown)
                step();
            // Closing here lets showModal return even when the rows never appear or an ASSERT
            // leaves the step early. A step that already closed the window by a successful OK
            // skips it.
            if (window.isVisible())
                window.close();
        });
    }

    // Copies out the measurements that carry a device name, so the result stays usable after the
    // withData callback ends. Measurements a test seeds without a device name are left out, which
    // separates existing data from loaded data.
    std::vector<analysis::Measurement> uploaded() {
        std::vector<analysis::Measurement> list;
        loop.service.withData([&](analysis::ServiceData& data) {
            for (const analysis::Measurement& m : data.measurements) {
                if (m.deviceName)
                    list.push_back(m);
            }
        });
        return list;
    }

    // Declaration order matters: the front refers to the loopback service and the load services
    // refer to the front. Members are destroyed in reverse, so the windows go first and the
    // services they use go after them.
    SimulatedHw2Recorders sim;
    testsupport::LoopbackService loop{true};
    ThreadedWSApi front{loop.api};
    ThreadedLoadServices loadServices{front};
    MessageBoxScript prompts;
    vcl::ScopedPrompts answering{prompts};
    QTemporaryDir backups;
    QTemporaryDir files;
    TFormMultiLoad onlineRun;
    TFormMultiLoadOfflineProgress offlineRun;
    TFormMultiDeviceLoad online;
    TFormMultiLoadOffline offline;
    std::optional<TFormMultiDeviceLoad::ChosenPerson> chosenPerson =
        TFormMultiDeviceLoad::ChosenPerson{11, "Bert"};
    QStringList warnings;
    int serviceErrors = 0;
};

} // namespace

TEST_F(MultiLoadSetupTest, OnlineLoadsTheReservedRecorderAndOneAssignedFromItsMenu) {
    whenRowsShown(online, [this] {
        EXPECT_EQ(online.rows().size(), 2u);
        const int a = gridRowOf(online, "HWAAAA000001");
        const int b = gridRowOf(online, "HWBBBB000002");
        ASSERT_EQ(a, 1); // sorted by serial
        ASSERT_EQ(b, 2);
        EXPECT_EQ(online.TheGrid->cell(3, b), testsupport::englishText("form_multi_device_upload_text9"));
        EXPECT_EQ(online.TheGrid->cell(3, a), "-");
        // The menu item's trigger names no row, so the click on the person button of row a has to
        // come first. Without a reservation for this recorder there is no prepared person to
        // offer, hence the hidden item.
        online.TheGrid->clickButton(3, a);
        EXPECT_FALSE(online.MenuItemUsePreparedPerson->isVisible());
        online.PopupMenuPerson->close();
        online.MenuItemSelectPerson->trigger();
        EXPECT_EQ(online.TheGrid->cell(3, a), "Bert");
        QTest::mouseClick(online.ButtonOK, Qt::LeftButton);
    });

    online.showModal();

    EXPECT_FALSE(online.isVisible()); // closed after the successful run
    // Comparing the whole list also proves that there was just one warning. Its count is 1, for
    // the recorder whose settings could not be read.
    EXPECT_EQ(warnings,
              QStringList{testsupport::englishText("form_multi_device_upload_text34").replace("%d", "1")});
    const auto measurements = uploaded();
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_EQ(measurements[0].deviceName, "HWAAAA000001");
    EXPECT_EQ(measurements[0].userId, 11);
    EXPECT_FALSE(measurements[0].assessmentId.has_value());
    EXPECT_EQ(measurements[0].rr, beatsOf(measurement(1, 9)));
    EXPECT_EQ(measurements[1].deviceName, "HWBBBB000002");
    EXPECT_EQ(measurements[1].userId, 10);
    EXPECT_EQ(measurements[1].assessmentId, 100);
    EXPECT_EQ(measurements[1].rr, beatsOf(measurement(5, 10)));
    const std::string reservationQuery = loop.service.requests("getReservees").front().body;
    EXPECT_NE(reservationQuery.find("HWCCCC000003"), std::string::npos); // unreadable serials too
    // Loading leaves the logs on the recorders: all three, the unreadable one included, still
    // report their single measurement.
    NewHartwatchDevice device(hw2Driver());
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(device.getMeasurementCount(index), 1) << index;
}

// The row's log choice opens the measurement selection over that recorder's logs, with the row's
// person marking what the service holds; the run loads only the logs chosen there.
TEST_F(MultiLoadSetupTest, RowsLogChoiceOpensTheSelectionAndOnlyItsChoiceIsLoaded) {
    // The first recorder now holds two logs, number 1 at 09:00 and number 2 at 13:00, so that
    // choosing one of them makes a visible difference.
    sim.simulator.recorder("HWAAAA000001")->addMeasurement(measurement(2, 13));
    TFormMeasurementSelection selection;
    selection.setEnvironment({&front, &dbApi(), [](TDateTime) { return true; }, [this] { ++serviceErrors; }});
    // Starting from the window's current environment keeps the run window and the warning callback
    // set by the fixture; only the selection window is added.
    LoadSetupWindow::Environment environment = online.setupEnvironment();
    environment.measurementSelection = &selection;
    online.setEnvironment(environment);
    QStringList listed;
    whenRowsShown(online, [&] {
        const int a = gridRowOf(online, "HWAAAA000001");
        online.TheGrid->clickButton(3, a);
        online.PopupMenuPerson->close();
        online.MenuItemSelectPerson->trigger();
        // Posted before the log button is clicked, because that click does not return until the
        // selection window closes. The posted code runs inside the nested modal loop and presses
        // OK there.
        vcl::postToUiThread([&] {
            const bool shown =
                testsupport::waitUntil([&] { return selection.isVisible() && !selection.requestRunning(); });
            EXPECT_TRUE(shown);
            vcl::StringGrid& grid = *selection.AdvStringGridLogs;
            // If the selection never became ready, the loop is skipped and OK is still clicked.
            for (int row = 1; shown && row < grid.rowCount(); ++row) {
                listed << grid.cell(1, row);
                // Column 0 carries the log number as an attached object. Unchecking number 1
                // leaves number 2 checked, so the row ends up with the single choice of log 2 at
                // 13:00.
                if (grid.object<TInteger>(0, row)->value == 1)
                    grid.setChecked(0, row, false);
            }
            selection.HVMButtonOK->click();
        });
        online.TheGrid->clickButton(1, a);
        EXPECT_THAT(online.rows()[0].selectedLogs, ElementsAre(SelectedLog{2, at(13, 0)}));
        QTest::mouseClick(online.ButtonOK, Qt::LeftButton);
    });

    online.showModal();

    EXPECT_EQ(listed, (QStringList{at(9, 0).toDisplayText(), at(13, 0).toDisplayText()}));
    const std::string firstHeaders = loop.service.requests("getMeasurementHeaders").front().body;
    EXPECT_NE(firstHeaders.find(">11<"), std::string::npos); // the row's person
    const auto measurements = uploaded();
    // One upload comes from each recorder: the first sends one of its two logs, and the second,
    // whose log choice was never opened, sends its only one.
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_EQ(measurements[0].deviceName, "HWAAAA000001");
    EXPECT_EQ(measurements[0].userId, 11);
    EXPECT_EQ(measurements[0].rr, beatsOf(measurement(2, 13)));
    EXPECT_EQ(measurements[1].deviceName, "HWBBBB000002");
    EXPECT_EQ(serviceErrors, 0);
}

// Rows for two persons, one of whom has a measurement starting when the other's log starts. The
// log choice was made while that person was the row's; once the row's person is the other one,
// the log is theirs to load.
TEST_F(MultiLoadSetupTest, ALogHeldOnlyByTheRowsEarlierPersonIsLoadedForItsPerson) {
    // The seeded measurement starts at 09:00, as log 1 of the first recorder does, but belongs to
    // person 10. It has no device name, so uploaded() does not count it.
    loop.service.withData([](analysis::ServiceData& data) {
        analysis::Measurement held;
        held.measurementId = 900;
        held.userId = 10;
        held.startTimeTz = dateTimeToEpochMs(at(9, 0));
        held.rr = {1000, 1000};
        data.measurements.push_back(held);
    });
    TFormMeasurementSelection selection;
    selection.setEnvironment({&front, &dbApi(), [](TDateTime) { return true; }, [this] { ++serviceErrors; }});
    LoadSetupWindow::Environment environment = online.setupEnvironment();
    environment.measurementSelection = &selection;
    online.setEnvironment(environment);
    whenRowsShown(online, [&] {
        const int a = gridRowOf(online, "HWAAAA000001");
        // The person is stored before the menu item is triggered, since the chooser reads it at
        // that moment.
        const auto choosePerson = [&](std::int64_t id, const char* name) {
            chosenPerson = TFormMultiDeviceLoad::ChosenPerson{id, name};
            online.TheGrid->clickButton(3, a);
            online.PopupMenuPerson->close();
            online.MenuItemSelectPerson->trigger();
        };
        choosePerson(10, "Anna");
        vcl::postToUiThread([&] {
            EXPECT_TRUE(
                testsupport::waitUntil([&] { return selection.isVisible() && !selection.requestRunning(); }));
            selection.HVMButtonOK->click();
        });
        // Accepting the selection unchanged for person 10 yields no logs, because the service
        // already holds the 09:00 one. Switching to person 11 afterwards must not carry that empty
        // choice over.
        online.TheGrid->clickButton(1, a);
        ASSERT_TRUE(online.rows()[0].selectedLogs.empty()) << "Anna has the 09:00 measurement";
        choosePerson(11, "Bert");
        QTest::mouseClick(online.ButtonOK, Qt::LeftButton);
    });

    online.showModal();

    std::vector<std::pair<std::string, std::int64_t>> loadedTo;
    for (const analysis::Measurement& m : uploaded())
        loadedTo.emplace_back(m.deviceName.value_or(""), m.userId);
    // Both order and owner are checked: the first recorder's log goes to person 11 chosen last,
    // the second's to person 10 from the reservation.
    EXPECT_THAT(loadedTo, ElementsAre(std::pair<std::string, std::int64_t>{"HWAAAA000001", 11},
                                      std::pair<std::string, std::int64_t>{"HWBBBB000002", 10}));
    EXPECT_EQ(uploaded().at(0).rr, beatsOf(measurement(1, 9)));
    EXPECT_EQ(serviceErrors, 0);
}

TEST_F(MultiLoadSetupTest, OnlineOkWithoutAPersonStaysOpen) {
    // Without reservations both rows start with no person, and the step never opens the person
    // menu, so OK finds nobody to load for.
    loop.service.withData([](analysis::ServiceData& data) { data.reservations.clear(); });
    whenRowsShown(online, [this] {
        QTest::mouseClick(online.ButtonOK, Qt::LeftButton);
        EXPECT_TRUE(online.isVisible());
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].lines.join(' '),
                  testsupport::englishText("form_multi_device_upload_text36"));
        EXPECT_EQ(prompts.shown()[0].title, testsupport::englishText("form_multi_device_upload_text1"))
            << "titled as the set-up window";
        // The assessment button of a row without a person explains instead of offering a menu.
        online.TheGrid->clickButton(4, 1);
        // The refusal of OK is still first in the list of prompts, so the newest entry is the one
        // to compare.
        EXPECT_EQ(prompts.shown().back().lines.join(' '),
                  testsupport::englishText("form_multi_device_upload_text22"));
    });
    online.showModal();
    EXPECT_TRUE(uploaded().empty());
}

TEST_F(MultiLoadSetupTest, OfflineSavesEachRowIntoItsFolderAndRefusesAPrefixWithSeparators) {
    QTemporaryDir chosenFolder;
    // Each click on the folder button consumes one answer, in order: first a\b, which is refused,
    // then group_a, which is accepted. The chooser does not check for an empty list, so the step
    // may click that button only twice.
    std::vector<QString> answers = {chosenFolder.filePath("a\\b"), chosenFolder.filePath("group_a")};
    offline.setSaveChooser(
        [&answers](const QString&, const QString&, const QString&) -> std::optional<QString> {
            const QString next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
    whenRowsShown(offline, [this, &chosenFolder] {
        const int a = gridRowOf(offline, "HWAAAA000001");
        EXPECT_EQ(offline.TheGrid->cell(2, a), QDir(files.path()).filePath("firstname_lastname"));
        offline.TheGrid->clickButton(2, a); // refused: a separator in the prefix
        EXPECT_EQ(prompts.shown().back().lines.join(' '),
                  testsupport::englishText("form_multi_offline_bad_prefix"));
        // A refused prefix leaves the row's earlier target in place.
        EXPECT_EQ(offline.TheGrid->cell(2, a), QDir(files.path()).filePath("firstname_lastname"));
        offline.TheGrid->clickButton(2, a);
        EXPECT_EQ(offline.TheGrid->cell(2, a), chosenFolder.filePath("group_a"));
        QTest::mouseClick(offline.ButtonOK, Qt::LeftButton);
    });

    offline.showModal();

    EXPECT_TRUE(offlineRun.succeeded);
    // File names join the row's prefix with the log's start, so the 09:00 log under group_a yields
    // one .csv.zip and one .sdf.
    EXPECT_THAT(QDir(chosenFolder.path()).entryList(QDir::Files),
                ElementsAre("group_a_05_03_2024_09_00_00.csv.zip", "group_a_05_03_2024_09_00_00.sdf"));
    TDateTime start;
    std::vector<std::uint16_t> rr;
    QString notes;
    // The second recorder kept its default prefix, so its 10:00 log lies in the save folder. A
    // result of 0 means the file was parsed, which must hold before the beats are compared.
    ASSERT_EQ(
        SdfReader::parseSdfFile(QDir(files.path()).filePath("firstname_lastname_05_03_2024_10_00_00.sdf"),
                                start, rr, notes),
        0);
    EXPECT_EQ(rr, beatsOf(measurement(5, 10)));
    // Stands for the whole offline path: neither filling the rows nor saving sent the service a
    // single request.
    EXPECT_TRUE(loop.service.requests().empty());
}

TEST_F(MultiLoadSetupTest, ScreenshotsInEveryLanguageWithoutClippedTexts) {
    const std::pair<LoadSetupWindow*, const char*> windows[] = {{&online, "TFormMultiDeviceLoad"},
                                                                {&offline, "TFormMultiLoadOffline"}};
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        for (const auto& [window, name] : windows) {
            // The init captures copy the structured bindings into ordinary variables, as C++17
            // does not allow capturing the bindings themselves. The language can be held by
            // reference because showModal returns within the same loop pass.
            whenRowsShown(*window, [window = window, name = name, &language] {
                testsupport::saveScreenshot(*window, name, language.code);
                testsupport::expectNoClippedText(*window, QString(name) + " " + language.code);
            });
            window->showModal();
        }
    }
    // The chosen language is not tied to a window or to this fixture, so English is put back for
    // whatever runs next.
    testsupport::useEnglishTexts();
}
