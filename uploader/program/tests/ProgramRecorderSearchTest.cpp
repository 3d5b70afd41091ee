// The main window's recorder search and connection check as the program connects them: the real
// reading facade and search window over the real drivers and a simulated HW2 recorder.
#include "files/SdfReader.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/UiThread.h"
#include "recorders/reading/TFormMeasurementSelection.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "program/mainwindow/TFormMain.h"
#include "program/ProgramNeighbours.h"
#include "program/ProgramWindows.h"
#include "testsupport/Languages.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"
#include "workflows/multiload/TFormMultiLoadOffline.h"
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ProgramRecorderSearch : public ::testing::Test {
protected:
    ProgramRecorderSearch() : windows(neighbours), answering(boxes) {
        unsetenv("HMOORDRV_PORTS");
        testsupport::useEnglishTexts();
        windows.createAll();
    }

    SimulatedHw2Recorders hw2;
    ProgramNeighbours neighbours;
    ProgramWindows windows;
    MessageBoxScript boxes;
    vcl::ScopedPrompts answering;
};

TEST_F(ProgramRecorderSearch, FindsTheSimulatedRecorderAndNoticesWhenItIsGone) {
    hw2.addRecorder("HW1234ABCDEF", {});
    FormMain->ButtonSearchDevice->click(); // the search window runs modally and closes itself
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("HW1234ABCDEF"));
    EXPECT_TRUE(boxes.shown().empty());

    // Logged out, the load goes to disk; an empty recorder stops it with the recorder named.
    ASSERT_TRUE(FormMain->ButtonUploadDevice->isEnabled());
    FormMain->ButtonUploadDevice->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !boxes.shown().empty(); }));
    EXPECT_EQ(boxes.messages(u' '), QStringList{"Havelmoor Hartwatch 2 does not contain any measurements."});

    hw2.simulator.removeRecorder("HW1234ABCDEF");
    FormMain->ButtonUploadDevice->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.shown().size() == 2; }));
    EXPECT_EQ(boxes.messages(u' ').last(),
              QStringLiteral("The device Havelmoor Hartwatch 2 is no longer connected."));
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("No selected device"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("-"));
}

TEST_F(ProgramRecorderSearch, TwoRecordersShowTheirCount) {
    hw2.addRecorder("HW00000000C1", {1001});
    hw2.addRecorder("HW00000000C2", {1001});
    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("2"));
}

// Logged out with two recorders, the load opens the offline multi-device set-up. A row's
// log-choice button opens the program's measurement selection over that recorder's logs, and only
// the logs chosen there are saved.
TEST_F(ProgramRecorderSearch, MultiDeviceRowSavesOnlyTheLogsChosenForIt) {
    // Logs of 120, 300 and 200 beats, each listed from 08:00 for an hour.
    const auto withBeats = [](std::uint32_t id, int beats) {
        hw2sim::RecordingPlan plan;
        plan.beats = beats;
        return hw2sim::makeMeasurement(id, plan);
    };
    auto first = hw2.simulator.addRecorder("HW00000000C1");
    first->addMeasurement(withBeats(1001, 120));
    first->addMeasurement(withBeats(1002, 300));
    hw2.simulator.addRecorder("HW00000000C2")->addMeasurement(withBeats(2001, 200));
    QTemporaryDir folder;
    FormMultiLoadOffline->setSaveFolder([&folder] { return folder.path(); });
    FormMain->ButtonSearchDevice->click();
    ASSERT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("2"));

    // Drives the set-up and the selection once each is up, as the user would.
    class Driver : public MessageBoxScript {
    public:
        bool answerModal(vcl::Form& form) override {
            if (&form == FormMultiLoadOffline)
                vcl::postToUiThread([this] { driveSetup(); });
            else if (&form == FormMeasurementSelection)
                vcl::postToUiThread([this] { untickFirstLog(); });
            else
                return MessageBoxScript::answerModal(form);
            return false;
        }
        void driveSetup() {
            TFormMultiLoadOffline& setup = *FormMultiLoadOffline;
            setupShown = testsupport::waitUntil([&] { return !setup.reading() && setup.rows().size() == 2; });
            if (setupShown) {
                setup.TheGrid->clickButton(1, 1); // the rows are sorted by serial
                QTest::mouseClick(setup.ButtonOK, Qt::LeftButton);
            }
            if (setup.isVisible())
                setup.close();
        }
        void untickFirstLog() {
            vcl::StringGrid& grid = *FormMeasurementSelection->AdvStringGridLogs;
            for (int row = 1; row < grid.rowCount(); ++row) {
                const auto id = std::uint32_t(grid.object<TInteger>(0, row)->value);
                offered.push_back(id);
                grid.setChecked(0, row, id != 1001);
            }
            FormMeasurementSelection->HVMButtonOK->click();
        }
        bool setupShown = false;
        std::vector<std::uint32_t> offered;
    } driver;
    const vcl::ScopedPrompts driving(driver);
    FormMain->ButtonUploadDevice->click();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return driver.setupShown && !FormMultiLoadOffline->isVisible(); }));

    EXPECT_EQ(driver.offered, (std::vector<std::uint32_t>{1001, 1002}));
    EXPECT_TRUE(FormMultiLoadOfflineProgress->succeeded);
    // Both recorders' logs start at the same second: the second recorder's file gets a suffix.
    const QDir saved(folder.path());
    ASSERT_EQ(saved.entryList({"*.sdf"}, QDir::Files, QDir::Name),
              (QStringList{"firstname_lastname_01_01_2024_08_00_00.sdf",
                           "firstname_lastname_01_01_2024_08_00_00_2.sdf"}));
    std::vector<std::size_t> beats;
    for (const QString& name : saved.entryList({"*.sdf"}, QDir::Files, QDir::Name)) {
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        EXPECT_EQ(SdfReader::parseSdfFile(saved.filePath(name), start, rr, notes), 0);
        beats.push_back(rr.size());
    }
    EXPECT_EQ(beats, (std::vector<std::size_t>{300, 200}));
    EXPECT_EQ(first->measurements().size(), 2u); // never erased
}

TEST_F(ProgramRecorderSearch, NoRecorderIsReported) {
    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(boxes.messages(u' '), QStringList{"No supported devices found."});
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("No selected device"));
    EXPECT_FALSE(FormMain->ButtonUploadDevice->isEnabled());
}

// The simulator program started as the README says, beside the program's own search.
TEST_F(ProgramRecorderSearch, FindsTheRecorderOfTheSimulatorProgram) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.filePath(QStringLiteral("hw2.sock"));
    QProcess simulator;
    simulator.start(QStringLiteral(HW2_SIMULATOR_PROGRAM), {"--socket", socket, "--recorders", "1"});
    ASSERT_TRUE(simulator.waitForReadyRead(20000));
    EXPECT_TRUE(simulator.readLine().startsWith("ready 1 recorders on"));
    setenv("HW2_SIMULATOR_SOCKET", socket.toLocal8Bit().constData(), 1);

    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("HW2SIM000001"));
    simulator.terminate();
    EXPECT_TRUE(simulator.waitForFinished(20000));
}

} // namespace
