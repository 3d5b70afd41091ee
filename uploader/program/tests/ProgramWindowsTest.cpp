/*
 * Checks that the windows the program builds are wired to each other and to what surrounds them.
 * Each test makes a ProgramNeighbours, hands it to a ProgramWindows, creates the windows and works
 * through the global form pointers or the neighbour interfaces. Where message boxes or modal
 * dialogs are expected, a script installed through vcl::ScopedPrompts answers them. Declaration
 * order matters: locals are destroyed in reverse, so the prompts go first, then the windows, then
 * the neighbours they were given.
 */
#include "program/ProgramWindows.h"

#include "workflows/sdfupload/TFormSdfReader.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"
#include "recorders/configuration/TFormHartwatchConf.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormProgress.h"
#include "program/mainwindow/TFormMain.h"
#include "program/ProgramNeighbours.h"
#include "shell/windows/TFormAbout.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/TFormOption.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"
#include "webservice/WSApi.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Destruction is tried both ways, by an explicit destroyAll and by the owner's destructor, with a
// second createAll between them.
TEST(ProgramWindows, CreatesTheWindowsInTheFixedOrderAndForgetsThemAtTheEnd) {
    QStringList order = ProgramWindows::creationOrder();
    ASSERT_EQ(order.size(), 36);
    EXPECT_EQ(order.first(), QStringLiteral("TFormMain"));
    EXPECT_EQ(order.last(), QStringLiteral("TFormHw2FirmwareUpgrade"));
    // removeDuplicates returns how many entries it dropped, so zero means no name occurs twice.
    EXPECT_EQ(order.removeDuplicates(), 0);

    ProgramNeighbours neighbours;
    {
        ProgramWindows windows(neighbours);
        windows.createAll();
        EXPECT_EQ(windows.created().mid(0, 6),
                  (QStringList{"TFormMain", "TFormLogin", "TFormAbout", "TFormOption", "TFormAutomaticUpdate",
                               "TFormProgress"}));
        // After the first six, only membership in the fixed list is checked, not position.
        for (const QString& name : windows.created())
            EXPECT_TRUE(order.contains(name));
        EXPECT_TRUE(FormMain && FormAbout && FormOption && FormAutomaticUpdate && FormProgress);
        windows.destroyAll();
        EXPECT_FALSE(FormMain || FormAbout || FormOption || FormAutomaticUpdate || FormProgress);
        EXPECT_TRUE(windows.created().isEmpty());
        // Makes a second set, left alive for the destructor at the closing brace.
        windows.createAll();
    }
    EXPECT_EQ(FormMain, nullptr) << "destroyed with the owner";
}

// The about box reports a failed version check through the main window's message routine.
TEST(ProgramWindows, AboutBoxReportsThroughTheMainWindow) {
    ProgramNeighbours neighbours;
    neighbours.initializeWebServices();
    // Nothing listens on port 1 of the loopback address: the check fails without leaving the machine.
    WSApi::global().setServerAddress("https://127.0.0.1:1/Tollmere/");
    ProgramWindows windows(neighbours);
    windows.createAll();
    MessageBoxScript script;
    const vcl::ScopedPrompts answering(script);

    FormAbout->ButtonCheckVersion->click();
    // The failure may be reported after the click has returned, hence the wait.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !script.shown().empty(); }, std::chrono::seconds(60)));
    // Comes before the assertions because a failed ASSERT_EQ leaves the test at once and would
    // skip it.
    neighbours.finalizeWebServices();

    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().front().icon, DialogIcon::Error);
    EXPECT_TRUE(
        script.shown().front().lines.join(' ').startsWith("Error in connection with Havelmoor service."));
}

// The main window's configure action reaches the first-generation settings dialog, which has read
// the connected recorder before it is shown.
TEST(ProgramWindows, ConfigureOpensTheFirstGenerationSettings) {
    class SettingsPrompts : public MessageBoxScript {
    public:
        bool answerModal(vcl::Form& form) override {
            if (auto* settings = qobject_cast<TFormHartwatchConf*>(&form)) {
                // Copied while the dialog is being answered, so a filled label proves the recorder
                // was read before showing.
                shownSerial = settings->LabelSerial->text();
                return true;
            }
            return MessageBoxScript::answerModal(form);
        }
        QString shownSerial;
    };

    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    ProgramNeighbours neighbours;
    ProgramWindows windows(neighbours);
    windows.createAll();
    SettingsPrompts prompts;
    const vcl::ScopedPrompts answering(prompts);

    FormMain->ButtonConfigDevice->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !prompts.shownSerial.isEmpty(); }));
    EXPECT_EQ(prompts.shownSerial, QStringLiteral("HV004711"));
    EXPECT_TRUE(prompts.shown().empty());
}

// The main window's SDF branch reaches the program's upload window: a file that cannot be opened
// is listed with its reason, and the list stays until OK.
TEST(ProgramWindows, SdfFilesReachTheUploadWindow) {
    class ClosingPrompts : public MessageBoxScript {
    public:
        bool answerModal(vcl::Form& form) override {
            // The click waits for the next turn of the event loop; made right here, it would come
            // before the window had begun its modal run.
            QTimer::singleShot(0, [] { FormSdfReader->ButtonOK->click(); });
            return MessageBoxScript::answerModal(form);
        }
    };

    ProgramNeighbours neighbours;
    ProgramWindows windows(neighbours);
    windows.createAll();
    ClosingPrompts prompts;
    const vcl::ScopedPrompts answering(prompts);

    // Taken from the neighbours as the interface type, not through FormSdfReader, so the link
    // between the two is tested as well.
    mainwindow::SdfUploadWindow& upload = *neighbours.neighbours().sdfReader;
    upload.setFiles({QStringLiteral("/nonexistent/walk.sdf")});
    upload.setUserId(10);
    upload.showModal();

    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().front().icon, DialogIcon::Warning);
    // Cells are addressed by column, then row: row 1 is the file, column 0 its name without the
    // folder and column 1 the reason.
    EXPECT_EQ(FormSdfReader->ASGSkippedFiles->cell(0, 1), QStringLiteral("walk.sdf"));
    EXPECT_EQ(FormSdfReader->ASGSkippedFiles->cell(1, 1), QStringLiteral("Unable to open file"));
    EXPECT_FALSE(FormSdfReader->isVisible());
}
