// The main window's recorder search and connection check as the program connects them: the real
// reading facade and search window over the real drivers and a simulated HW2 recorder.
#include "platform/vcl/Prompts.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/mainwindow/TFormMain.h"
#include "shell/program/ProgramNeighbours.h"
#include "shell/program/ProgramWindows.h"
#include "testsupport/Languages.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the neighbours and the windows for each test and answers message boxes from a script that
// records them. The member order matters: windows uses neighbours and answering uses boxes, so
// each is declared after what it depends on and destroyed before it.
class ProgramRecorderSearch : public ::testing::Test {
protected:
    ProgramRecorderSearch() : windows(neighbours), answering(boxes) {
        // Removes a setting inherited from the environment of the test run, so that it cannot
        // influence the search.
        unsetenv("HMOORDRV_PORTS");
        // Comes before createAll because the tests compare labels and messages with English texts.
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
    // The empty list gives the recorder no measurements, which the load further down depends on.
    hw2.addRecorder("HW1234ABCDEF", {});
    FormMain->ButtonSearchDevice->click(); // the search window runs modally and closes itself
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("HW1234ABCDEF"));
    EXPECT_TRUE(boxes.shown().empty());

    // Logged out, the load goes to disk; an empty recorder stops it with the recorder named.
    ASSERT_TRUE(FormMain->ButtonUploadDevice->isEnabled());
    FormMain->ButtonUploadDevice->click();
    // The load reports its result after click() has returned, so the test has to wait for the box,
    // unlike the modal search above.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !boxes.shown().empty(); }));
    EXPECT_EQ(boxes.messages(u' '), QStringList{"Havelmoor Hartwatch 2 does not contain any measurements."});

    hw2.simulator.removeRecorder("HW1234ABCDEF");
    FormMain->ButtonUploadDevice->click();
    // The script keeps the boxes already shown, so the second message is recognised by a total of
    // 2 and read with last().
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.shown().size() == 2; }));
    EXPECT_EQ(boxes.messages(u' ').last(),
              QStringLiteral("The device Havelmoor Hartwatch 2 is no longer connected."));
    // Losing the recorder also puts both labels back to their state without a selection.
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("No selected device"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("-"));
}

TEST_F(ProgramRecorderSearch, TwoRecordersShowTheirCount) {
    // With two recorders of the same type the type label stays as for one, but the serial label
    // shows the number 2 in place of a serial.
    hw2.addRecorder("HW00000000C1", {1001});
    hw2.addRecorder("HW00000000C2", {1001});
    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("2"));
}

TEST_F(ProgramRecorderSearch, NoRecorderIsReported) {
    // No recorder was added to the simulator, so the search ends with a message box. It has been
    // recorded by the time click() returns, and no wait is needed.
    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(boxes.messages(u' '), QStringList{"No supported devices found."});
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("No selected device"));
    EXPECT_FALSE(FormMain->ButtonUploadDevice->isEnabled());
}

// The simulator program started as the README says, beside the program's own search.
TEST_F(ProgramRecorderSearch, FindsTheRecorderOfTheSimulatorProgram) {
    // Declared before the process, so the folder holding the socket is removed only after the
    // QProcess object is gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.filePath(QStringLiteral("hw2.sock"));
    QProcess simulator;
    simulator.start(QStringLiteral(HW2_SIMULATOR_PROGRAM), {"--socket", socket, "--recorders", "1"});
    // The simulator prints its ready line once it has started; waiting for it keeps the search
    // from running too early.
    ASSERT_TRUE(simulator.waitForReadyRead(20000));
    EXPECT_TRUE(simulator.readLine().startsWith("ready 1 recorders on"));
    // Must be set before the search below; the last argument, 1, replaces a value that is already
    // there.
    setenv("HW2_SIMULATOR_SOCKET", socket.toLocal8Bit().constData(), 1);

    FormMain->ButtonSearchDevice->click();
    EXPECT_EQ(FormMain->LabelDeviceType->text(), QStringLiteral("Havelmoor Hartwatch 2"));
    EXPECT_EQ(FormMain->LabelDeviceSerial->text(), QStringLiteral("HW2SIM000001"));
    simulator.terminate();
    // Waits for the simulator to end, since destroying a QProcess that still runs would kill the
    // child.
    EXPECT_TRUE(simulator.waitForFinished(20000));
}

} // namespace
