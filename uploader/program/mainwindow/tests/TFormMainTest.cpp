/*
 * Operates the real main window over fake neighbours and checks what the user sees and which
 * neighbour was called. A test sets the fakes' answers, opens the window with or without a login,
 * clicks, lets posted calls run through settle(), and then reads the window, the prompts and
 * fake.log. The log keeps its entries in call order and grows from action to action, so tests that
 * compare it clear it before the step in question. A loop that reopens the window keeps the same
 * fakes and options database, so a case has to set all that it depends on.
 */
#include "program/mainwindow/TFormMain.h"

#include "FakeNeighbours.h"
#include "MainWindowFixture.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Prompts.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormProgress.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"
#include "testsupport/ProgramOptions.h"
#include "testsupport/Windows.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using fakes::FakeNeighbours;
using namespace mainwindow;

// The rules behind the table: configuring is available in each state, loading from a device needs
// a selected recorder, uploading a file needs a login with the PRO role, and preparing needs both
// the role and a recorder. The role alone changes nothing while logged out, which is why some
// logged-out cases set it.
TEST_F(MainWindowTest, ButtonsFollowLoginStateRoleAndSelectedRecorder) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool pro;
        RecorderGeneration generation;
        QStringList available;
    } cases[] = {
        {"logged out, no recorder", false, true, RecorderGeneration::None, {"ButtonConfigDevice"}},
        {"logged out, first generation",
         false,
         false,
         RecorderGeneration::First,
         {"ButtonUploadDevice", "ButtonConfigDevice"}},
        {"logged out, second generation",
         false,
         true,
         RecorderGeneration::Second,
         {"ButtonUploadDevice", "ButtonConfigDevice"}},
        {"logged in, no recorder", true, false, RecorderGeneration::None, {"ButtonConfigDevice"}},
        {"logged in PRO, no recorder",
         true,
         true,
         RecorderGeneration::None,
         {"ButtonUploadFile", "ButtonConfigDevice"}},
        {"logged in, recorder",
         true,
         false,
         RecorderGeneration::Second,
         {"ButtonUploadDevice", "ButtonConfigDevice"}},
        {"logged in PRO, recorder",
         true,
         true,
         RecorderGeneration::First,
         {"ButtonPrepareDevice", "ButtonUploadDevice", "ButtonUploadFile", "ButtonConfigDevice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, brought into its state the way a user would do it: through
        // the login and a click on the search button.
        TFormMain& window = open(c.loggedIn, c.pro);
        selectDevice(c.generation);

        EXPECT_EQ(window.loggedIn, c.loggedIn);
        EXPECT_EQ(availableFunctions(), c.available);
        // These four must be usable whatever the login, role or recorder.
        for (QWidget* always :
             std::initializer_list<QWidget*>{window.ButtonLog, window.ButtonSearchDevice,
                                             window.ButtonUploadHelp, window.ButtonConfigDeviceHelp})
            EXPECT_TRUE(always->isVisibleTo(&window) && always->isEnabled())
                << always->objectName().toStdString();
        // The login hint and the server name exclude each other, and the account menu item goes
        // with the server name.
        EXPECT_EQ(window.LabelLogIn->isVisibleTo(&window), !c.loggedIn);
        EXPECT_EQ(window.LabelServer->isVisibleTo(&window), c.loggedIn);
        EXPECT_EQ(window.MenuItemAccountInfo->isVisible(), c.loggedIn);
        // Logged out, the configuration button moves up from 120 to 24.
        EXPECT_EQ(window.ButtonConfigDevice->y(), c.loggedIn ? 120 : 24);
        EXPECT_EQ(window.LabelUpload->text(),
                  c.loggedIn ? QStringLiteral("Load measurements from the device and upload them "
                                              "to the server.")
                             : QStringLiteral("Load measurements from the device."));
        EXPECT_EQ(window.ButtonLog->text(),
                  c.loggedIn ? QStringLiteral("Log out...") : QStringLiteral("Log in..."));
    }
}

// Stores the address before the window opens. Of the whole address only the host may appear,
// without scheme and path.
TEST_F(MainWindowTest, LoginLabelsShowUserAndServerHostOnOneLine) {
    dbApi().setString(QStringLiteral("NewServiceEndpointURL"),
                      QStringLiteral("https://upload.example.org/Tollmere"));
    TFormMain& window = open(true);

    EXPECT_EQ(window.LabeLoginStatus->text(), QStringLiteral("Logged in:"));
    EXPECT_EQ(window.LabelUsername->text(), QStringLiteral("anna.analyst"));
    EXPECT_EQ(window.LabelServerName->text(), QStringLiteral("Connected to:"));
    EXPECT_EQ(window.LabelServer->text(), QStringLiteral("upload.example.org"));
    // Each label starts where the one before it ends, plus a gap of 2, 10 and 2 pixels. The sums
    // use the real widths because those depend on font and text: a status label at x 10 with width
    // 60 puts the user name at 72.
    EXPECT_EQ(window.LabelUsername->x(), window.LabeLoginStatus->x() + window.LabeLoginStatus->width() + 2);
    EXPECT_EQ(window.LabelServerName->x(), window.LabelUsername->x() + window.LabelUsername->width() + 10);
    EXPECT_EQ(window.LabelServer->x(), window.LabelServerName->x() + window.LabelServerName->width() + 2);
}

// Every text of the window that comes from the text table, by control name.
std::map<QString, QString> tableCaptions(TFormMain& window) {
    std::map<QString, QString> captions;
    // Leaves out what a change of language does not touch: controls without a name, empty
    // captions, the "?" of the help buttons, and three labels that show data. Without this the
    // comparison between languages would fail on texts that are right to stay the same.
    auto keep = [&](QObject* control, const QString& caption) {
        static const QStringList values{"LabelUsername", "LabelServer", "LabelDeviceSerial"};
        if (!control->objectName().isEmpty() && !caption.isEmpty() && caption != QLatin1String("?") &&
            !values.contains(control->objectName()))
            captions[control->objectName()] = caption;
    };
    // isVisibleTo asks whether the label would show within the window, so the result does not
    // depend on whether the window itself is on the screen.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window))
            keep(label, label->text());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window))
            keep(button, button->text());
    // Group boxes are taken without a visibility test, unlike the other kinds.
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        keep(group, group->title());
    for (QAction* item : window.findChildren<QAction*>())
        if (item->isVisible())
            keep(item, item->text());
    return captions;
}

TEST_F(MainWindowTest, LanguageSwitchChangesEveryVisibleCaptionAndIsStored) {
    // Logged in with the role, so that the rows for preparing and for file upload are visible and
    // their captions are compared as well.
    TFormMain& window = open(true, true);
    const auto english = tableCaptions(window);
    // Guards the loop below, which would pass without checking anything if no caption had been
    // collected.
    ASSERT_GE(english.size(), 25u);
    EXPECT_TRUE(window.SpeedButtonEN->isChecked());
    EXPECT_TRUE(window.MenuItemEnglish->isChecked());

    // The two switches take different routes, a speed button for Finnish and the menu for Swedish,
    // so both are covered.
    window.SpeedButtonFI->click();
    const auto finnish = tableCaptions(window);
    window.MenuItemSwedish->trigger();
    const auto swedish = tableCaptions(window);

    // A caption that turned empty in one language would be left out of its map; the equal sizes
    // rule that out before the maps are compared entry by entry.
    ASSERT_EQ(finnish.size(), english.size());
    ASSERT_EQ(swedish.size(), english.size());
    for (const auto& [control, text] : english) {
        SCOPED_TRACE(control.toStdString());
        // Finnish is compared with English and Swedish with Finnish. English and Swedish are not
        // compared with each other, so a word that the two share does not fail.
        EXPECT_NE(finnish.at(control), text);
        EXPECT_NE(swedish.at(control), finnish.at(control));
    }
    EXPECT_EQ(finnish.at(QStringLiteral("LabelDeviceType")), QStringLiteral("Ei valittua laitetta"));
    EXPECT_EQ(swedish.at(QStringLiteral("MenuItemOptions")), QStringLiteral("Alternativ..."));
    // The switch came from the menu, yet the speed buttons must follow, and the marks of the
    // language before must be gone from both.
    EXPECT_TRUE(window.SpeedButtonSE->isChecked());
    EXPECT_FALSE(window.SpeedButtonFI->isChecked());
    EXPECT_TRUE(window.MenuItemSwedish->isChecked());
    EXPECT_FALSE(window.MenuItemFinnish->isChecked());
    EXPECT_EQ(dbApi().getInt(QStringLiteral("ApplicationLanguage"), -1), 2);
    EXPECT_EQ(localizationHandler().getLanguage(), TLocalizationHandler::swedishSlot);
}

// A proxy counts only when there is an address and the port reads as an int. "80a" is no number
// and 99999999999 is beyond the largest 32-bit value, 2147483647, so both give an empty host and
// port -1.
TEST_F(MainWindowTest, ConnectionOptionsGiveAProxyOnlyWithAnAddressAndAnIntegerPort) {
    struct Case {
        const char* address;
        const char* port;
        QString host;
        int expectedPort;
    } cases[] = {
        {"proxy.example", "8080", "proxy.example", 8080},
        {"proxy.example", "", "", -1},
        {"proxy.example", "80a", "", -1},
        {"proxy.example", "99999999999", "", -1},
        {"", "8080", "", -1},
    };
    // Stored for all cases, so an empty user in the result means that the credentials were dropped
    // along with the proxy, not that there were none.
    dbApi().setString(QStringLiteral("ProxyUsername"), QStringLiteral("proxyuser"));
    dbApi().setString(QStringLiteral("ProxyPassword"), QStringLiteral("proxypass"));
    TFormMain& window = open(false);
    // The address in force with the options as the fixture leaves them.
    EXPECT_EQ(fake.webService.address, QStringLiteral("https://service.havelmoor.example/Tollmere"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + ":" + c.port);
        dbApi().setString(QStringLiteral("ProxyAddress"), QString::fromLatin1(c.address));
        dbApi().setString(QStringLiteral("ProxyPort"), QString::fromLatin1(c.port));

        // The changed options take effect when the options window has closed; the window then
        // hands the proxy to the web service again.
        window.MenuItemOptions->trigger();

        ASSERT_FALSE(fake.webService.proxies.empty());
        // The fake collects each proxy it is given, over all cases, so the last one belongs to
        // this case.
        const auto& proxy = fake.webService.proxies.back();
        EXPECT_EQ(proxy.host, c.host);
        EXPECT_EQ(proxy.port, c.expectedPort);
        EXPECT_EQ(proxy.user, c.expectedPort < 0 ? QString() : QStringLiteral("proxyuser"));
        EXPECT_EQ(proxy.password, c.expectedPort < 0 ? QString() : QStringLiteral("proxypass"));
    }
}

// The new address must reach the web service in both states, but a request to log in again makes
// sense only to a user who is logged in.
TEST_F(MainWindowTest, ChangedServiceAddressAsksForANewLoginOnlyWhileLoggedIn) {
    fake.options.changed = true;
    // Stands in for the user who edits the address while the options window is open.
    fake.options.onShow = [] {
        dbApi().setString(QStringLiteral("NewServiceEndpointURL"),
                          QStringLiteral("https://other.example/Tollmere"));
    };
    // In the second pass the new address is already stored when the window opens, and the box is
    // still expected, so it cannot depend on the address differing from the old one.
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn);
        // Assigns into the same object, which the fixture has installed as the answering prompts,
        // so the boxes shown so far are forgotten while the installation stays valid.
        prompts = ScriptedPrompts();
        TFormMain& window = open(loggedIn);

        window.MenuItemOptions->trigger();

        EXPECT_EQ(fake.webService.address, QStringLiteral("https://other.example/Tollmere"));
        EXPECT_EQ(
            messageLines(prompts),
            loggedIn ? QStringList{"Log out and back in so that the changed connection settings take effect."}
                     : QStringList{});
    }
}

TEST_F(MainWindowTest, UnpluggedRecorderIsReportedAndTheSelectionReset) {
    TFormMain& window = open(false);
    selectDevice(RecorderGeneration::Second);
    // Changed after the recorder was selected, so the first search finds it and the search started
    // by the load button does not.
    fake.deviceReader.outcome = NoDeviceFound;

    window.ButtonUploadDevice->click();
    // Checked before settle(): the search's end is still waiting as a posted call, and until it
    // runs the controls stay disabled and the cursor shows the wait.
    EXPECT_FALSE(window.ButtonSearchDevice->isEnabled()) << "controls wait for the search";
    EXPECT_EQ(vcl::screenCursor(), Qt::WaitCursor);
    settle();

    EXPECT_EQ(messageLines(prompts), QStringList{"The device Havelmoor Hartwatch 2 is no longer connected."});
    // The whole selection goes back to its start: no type, no serial number, and no loading from a
    // device until a recorder is selected again.
    EXPECT_EQ(window.deviceType, RecorderGeneration::None);
    EXPECT_EQ(window.LabelDeviceType->text(), QStringLiteral("No selected device"));
    EXPECT_EQ(window.LabelDeviceSerial->text(), QStringLiteral("-"));
    EXPECT_TRUE(window.ButtonSearchDevice->isEnabled());
    EXPECT_EQ(availableFunctions(), QStringList{"ButtonConfigDevice"});
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    // The second generation has its own search, and the reader is reset once that finds nothing.
    EXPECT_TRUE(fake.log.contains("findNewHavelmoorDevice"));
    EXPECT_TRUE(fake.log.contains("reader.reset"));
}

// Pairs login, role and recorder count with the one flow that must start. Several recorders lead
// to multiDeviceLoad with the role and to multiLoadOffline without a login, while a logged-in user
// without the role gets the single-user flow even with two. A recorder without measurements gives
// a message and no flow.
TEST_F(MainWindowTest, LoadingChoosesTheFlowByLoginRoleAndRecorderCount) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool pro;
        RecorderGeneration generation;
        int count;
        int outcome;
        QString flow;
        QStringList messages;
    } cases[] = {
        {"PRO, several", true, true, RecorderGeneration::Second, 2, MeasurementsFound, "multiDeviceLoad", {}},
        {"not PRO, several",
         true,
         false,
         RecorderGeneration::Second,
         2,
         MeasurementsFound,
         "singleUser.start",
         {}},
        {"PRO, one",
         true,
         true,
         RecorderGeneration::Second,
         1,
         MeasurementsFound,
         "multiUser.uploadFromDevice(second)",
         {}},
        {"PRO, first generation",
         true,
         true,
         RecorderGeneration::First,
         0,
         NoMeasurements,
         "",
         {"Havelmoor Hartwatch does not contain any measurements."}},
        {"offline, several",
         false,
         false,
         RecorderGeneration::Second,
         3,
         MeasurementsFound,
         "multiLoadOffline",
         {}},
        {"offline, one", false, false, RecorderGeneration::First, 0, MeasurementsFound, "offline.start", {}},
        {"offline, empty",
         false,
         false,
         RecorderGeneration::Second,
         1,
         NoMeasurements,
         "",
         {"Havelmoor Hartwatch 2 does not contain any measurements."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        fake.deviceReader.count = c.count;
        fake.deviceReader.outcome = c.outcome;
        // The name has to match the generation because the messages quote it and the type label
        // shows it.
        fake.deviceReader.typeName = c.generation == RecorderGeneration::First
                                         ? QStringLiteral("Havelmoor Hartwatch")
                                         : QStringLiteral("Havelmoor Hartwatch 2");
        TFormMain& window = open(c.loggedIn, c.pro);
        selectDevice(c.generation);
        // With more than one recorder the pair of labels shows the number of devices in place of a
        // serial number: a count of 3 gives "Device count:" and "3". A count of 0 or 1 shows the
        // serial number.
        EXPECT_EQ(window.LabelTextDeviceSerial->text(),
                  c.count > 1 ? QStringLiteral("Device count:") : QStringLiteral("Serial number:"));
        EXPECT_EQ(window.LabelDeviceSerial->text(),
                  c.count > 1 ? QString::number(c.count) : QStringLiteral("HW2-0042"));
        // Removes the entries of the login and the selection, so that what follows belongs to the
        // load button.
        fake.log.clear();

        window.ButtonUploadDevice->click();
        settle();

        EXPECT_EQ(messageLines(prompts), c.messages);
        // Without a flow there is nothing to finish, so the reader must not have been reset
        // either.
        if (c.flow.isEmpty()) {
            EXPECT_FALSE(fake.log.contains("reader.reset"));
            continue;
        }
        // The flow ends through finishDeviceOperation: reader reset, serial "-", type kept.
        const qsizetype started = fake.log.indexOf(c.flow);
        ASSERT_GE(started, 0) << fake.log.join(' ').toStdString();
        // The search for the reset begins at the flow's own entry and must find it right behind: a
        // flow at position 1 needs the reset at 2, with no other call between them.
        EXPECT_EQ(fake.log.indexOf("reader.reset", started), started + 1);
        EXPECT_EQ(window.LabelDeviceSerial->text(), QStringLiteral("-"));
        EXPECT_EQ(window.LabelDeviceType->text(), fake.deviceReader.typeName);
        EXPECT_EQ(window.deviceType, c.generation);
    }
}

// The first case and the last differ in the generation: both need new firmware according to the
// fake, but only the second generation is offered it. Three recorders go to the multi preparation,
// which does without setMultiMode.
TEST_F(MainWindowTest, PreparingOffersFirmwareFirstAndPicksSingleOrMultiPreparation) {
    struct Case {
        RecorderGeneration generation;
        int count;
        bool firmware;
        QStringList calls;
    } cases[] = {
        {RecorderGeneration::Second,
         1,
         true,
         {"firmwareUpgrade", "setMultiMode(0)", "prepareDevices", "reader.reset"}},
        {RecorderGeneration::Second, 3, false, {"multiPrepareDevices", "reader.reset"}},
        {RecorderGeneration::First, 0, true, {"setMultiMode(0)", "prepareDevices", "reader.reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fakes::generationName(c.generation).toStdString() + " generation, " +
                     std::to_string(c.count));
        fake.deviceReader.count = c.count;
        fake.firmwareUpgrade.needed = c.firmware;
        // The prepare button is there only for a logged-in user with the role, and click() does
        // nothing on a disabled button.
        TFormMain& window = open(true, true);
        selectDevice(c.generation);
        fake.log.clear();

        window.ButtonPrepareDevice->click();
        settle();

        // The click starts a search before it prepares anything. Its entry depends on the
        // generation, so it is taken off and the rest is compared in full, order included.
        fake.log.removeFirst(); // the search
        EXPECT_EQ(fake.log, c.calls);
    }
}

// The flags say which configuration tool finds its recorder. The matching tool must open; when
// none of them finds one, a message appears and the selected recorder is dropped.
TEST_F(MainWindowTest, ConfigurationSearchesBehindTheProgressWindowAndOpensTheFoundTool) {
    struct Case {
        const char* name;
        bool newConnects;
        bool several;
        bool firstConnects;
        QString tool;
        QStringList messages;
    } cases[] = {
        {"one second-generation recorder", true, false, false, "newHartwatchConf", {}},
        {"several", false, true, false, "multiNewHartwatchConf", {}},
        {"first generation", false, false, true, "hartwatchConf", {}},
        {"none", false, false, false, "", {"No supported devices found."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        fake.newHartwatchConf.connects = c.newConnects;
        fake.multiNewHartwatchConf.several = c.several;
        fake.hartwatchConf.connects = c.firstConnects;
        bool progressShownWhileSearching = false;
        // Looks at the progress window at the moment of the search, as it is hidden again once
        // settle() returns. The hook refers to a local variable of this pass, so each pass
        // installs its own before a search can call it.
        fake.newHartwatchConf.onConnect = [&] { progressShownWhileSearching = FormProgress->isVisible(); };
        TFormMain& window = open(false);
        // A recorder is selected first, so that the case without any device has a selection to
        // lose.
        selectDevice(RecorderGeneration::Second);
        fake.log.clear();

        window.ButtonConfigDevice->click();
        // Title and disabled controls are in place as soon as the click returns, before the posted
        // search has run.
        EXPECT_EQ(FormProgress->windowTitle(), QStringLiteral("Configure device"));
        EXPECT_FALSE(window.ButtonSearchDevice->isEnabled());
        settle();

        EXPECT_TRUE(progressShownWhileSearching);
        EXPECT_FALSE(FormProgress->isVisible());
        EXPECT_TRUE(window.ButtonSearchDevice->isEnabled());
        EXPECT_EQ(messageLines(prompts), c.messages);
        if (c.tool.isEmpty()) {
            EXPECT_EQ(window.deviceType, RecorderGeneration::None) << "the selection is reset";
        } else {
            EXPECT_TRUE(fake.log.contains(c.tool)) << fake.log.join(' ').toStdString();
        }
    }
}

// The extension decides the path, in capitals or not. SDF files go on to the reader only when the
// user selection ends with a chosen and known user; a single HVX file goes straight to its reader.
// Two HVX files or another extension give a message and no call, and a cancelled dialog gives
// neither.
TEST_F(MainWindowTest, UploadingAFileTakesThePathByExtension) {
    struct Case {
        const char* name;
        QStringList files;
        bool chosen;
        bool known;
        QStringList calls;
        QStringList messages;
    } cases[] = {
        {"sdf in capitals",
         {"/m/a.SDF", "/m/b.sdf"},
         true,
         true,
         {"setResetSearch(1)", "setHideAddPerson(0)", "userSelection", "sdf.setFiles(/m/a.SDF,/m/b.sdf)",
          "sdf.setUserId(4711)", "sdfReader"},
         {}},
        {"sdf, nobody chosen",
         {"/m/a.sdf"},
         false,
         true,
         {"setResetSearch(1)", "setHideAddPerson(0)", "userSelection"},
         {}},
        {"sdf, chosen user unknown",
         {"/m/a.sdf"},
         true,
         false,
         {"setResetSearch(1)", "setHideAddPerson(0)", "userSelection"},
         {}},
        {"one hvx", {"/m/x.hvx"}, true, true, {"hvx.setFileName(/m/x.hvx)", "hvxReader"}, {}},
        {"two hvx", {"/m/x.hvx", "/m/y.hvx"}, true, true, {}, {"Please select only one HVX file at a time."}},
        {"text file",
         {"/m/notes.txt"},
         true,
         true,
         {},
         {"Unknown file type. Please select HVX or SDF file."}},
        {"cancelled", {}, true, true, {}, {}},
    };
    // One window serves all cases, so the prompts, the log and the selection flags are set anew in
    // each pass.
    TFormMain& window = open(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        prompts.files = c.files;
        // Not chosen and chosen but unknown must end alike: after userSelection there is no call
        // that hands over the files.
        fake.userSelection.chosen = c.chosen;
        fake.userSelection.known = c.known;
        fake.log.clear();

        window.ButtonUploadFile->click();

        // Read directly after the click without settle(), as this path is finished when the click
        // returns.
        EXPECT_EQ(fake.log, c.calls);
        EXPECT_EQ(messageLines(prompts), c.messages);
        // The dialog allows several files in each case, which is how two HVX files can arrive and
        // have to be refused by a message.
        EXPECT_TRUE(prompts.lastFileRequest.multiple);
    }
}

// Shows the real file dialog for the request, as the user would see it, and cancels it.
class FileDialogPicture : public MessageBoxScript {
public:
    std::optional<QStringList> openFiles(const vcl::OpenFilesRequest& request) override {
        QFileDialog dialog(request.owner, request.title, request.folder, request.filter);
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // show() returns at once, whereas exec() would wait for a user to close the dialog.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Copied into members because the dialog is gone when this method returns, while the test
        // compares the values afterwards.
        folder = dialog.directory().absolutePath();
        filters = dialog.nameFilters();
        title = dialog.windowTitle();
        // The label is a part of Qt's own dialog, found by its object name; if there is none, the
        // member stays empty.
        if (const auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            fileNameLabel = label->text();
        testsupport::saveScreenshot(dialog, QStringLiteral("main-window-file-dialog"), language);
        dialog.reject();
        // A present but empty list, the answer for a dialog that was closed without choosing a
        // file.
        return QStringList();
    }
    // Set by the test before the click, since it goes into the name of the saved picture.
    const char* language = "en";
    QString folder, title, fileNameLabel;
    QStringList filters;
};

// Opens the dialog once in each language and compares title and filters with the text table, the
// folder with the files option, and one of Qt's own labels with its English wording.
TEST_F(MainWindowTest, FileDialogSpeaksTheUsersLanguageAndOpensTheFilesFolder) {
    TFormMain& window = open(true, true);
    QTemporaryDir files;
    // The function refers to the local folder object, so it has to be taken out again before this
    // test ends.
    common().setFilesRootOption([&files] { return files.path(); });
    QString englishFileName;
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        FileDialogPicture picture;
        picture.language = language.code;
        // Takes over from the fixture's prompts for this pass. It is declared after the picture
        // and so ends before the picture is destroyed.
        vcl::ScopedPrompts answering(picture);
        window.ButtonUploadFile->click();
        EXPECT_EQ(picture.title, localizedText("form_main_open_file_title"));
        EXPECT_EQ(picture.folder, QDir(files.path()).absolutePath());
        EXPECT_EQ(picture.filters, (QStringList{localizedText("form_main_open_file_filter_all"),
                                                localizedText("form_main_open_file_filter_hvx"),
                                                localizedText("form_main_open_file_filter_sdf")}));
        // Qt's own texts follow (Debian's Swedish catalogue is older and covers only part of them).
        if (language.slot == TLocalizationHandler::englishSlot) {
            // Kept for the check after the loop. That check proves the constant to be the real
            // English label; without it, a misspelt constant would let the comparison for the
            // other languages pass.
            englishFileName = picture.fileNameLabel;
        } else {
            EXPECT_NE(picture.fileNameLabel, QStringLiteral("File &name:")) << "Qt's own texts stay English";
        }
    }
    EXPECT_EQ(englishFileName, QStringLiteral("File &name:"));
    // The option and the texts belong to the whole process, so both are put back for the tests
    // that follow.
    common().setFilesRootOption({});
    testsupport::useEnglishTexts();
}

TEST_F(MainWindowTest, HvxFileNeedsTheSpecialistRole) {
    TFormMain& window = open(true, false);
    prompts.files = QStringList{"/m/x.hvx"};
    // Without the role the button is not available and a click on it would do nothing. It is
    // forced on to reach the check of the role behind it.
    window.ButtonUploadFile->setEnabled(true);
    window.ButtonUploadFile->setVisible(true);

    window.ButtonUploadFile->click();

    EXPECT_EQ(messageLines(prompts),
              QStringList{"HVX file upload requires that your user account has specialist role."});
    EXPECT_FALSE(fake.log.contains("hvxReader"));
}

// Both answers log the user out; they differ only in whether the window closes. The credentials
// must be cleared before anything else reaches the log.
TEST_F(MainWindowTest, LogoutClearsCredentialsFirstAndOnlyYesClosesTheProgram) {
    for (int answer : {vcl::mrNo, vcl::mrYes}) {
        SCOPED_TRACE(answer);
        prompts = ScriptedPrompts();
        prompts.push({answer});
        TFormMain& window = open(true, true);
        selectDevice(RecorderGeneration::Second);
        fake.log.clear();
        // Made for each pass, as open() has just built a new window and the count must start at
        // zero.
        QSignalSpy closed(&window, &TFormMain::closed);

        window.ButtonLog->click();

        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().front().title, QStringLiteral("Login"));
        EXPECT_EQ(prompts.shown().front().lines, QStringList{"Do you want to close the program?"});
        EXPECT_EQ(prompts.shown().front().buttons, DialogButtons::YesNo);
        // The empty parentheses show credentials without content.
        EXPECT_EQ(fake.log.first(), QStringLiteral("setCredentials()"));
        EXPECT_FALSE(window.loggedIn);
        // The recorder stays selected after the logout, so loading from it remains possible, while
        // preparing and file upload go away with the role.
        EXPECT_EQ(availableFunctions(), (QStringList{"ButtonUploadDevice", "ButtonConfigDevice"}));
        EXPECT_EQ(closed.count(), answer == vcl::mrYes ? 1 : 0);
        EXPECT_EQ(window.isVisible(), answer == vcl::mrNo);
    }
}

TEST_F(MainWindowTest, LoggedOutLogButtonOpensTheLoginAgain) {
    TFormMain& window = open(false);
    // Changed after open(), so the login at the first show fails and the one behind the button
    // succeeds.
    fake.login.loginSucceeds = true;

    window.ButtonLog->click();

    EXPECT_TRUE(window.loggedIn);
    // One entry from opening the window and one from the button.
    EXPECT_EQ(fake.log.count("login"), 2);
    EXPECT_EQ(window.LabelUsername->text(), QStringLiteral("anna.analyst"));
}

TEST_F(MainWindowTest, MenusOpenTheirWindowsAndExitClosesTheProgram) {
    TFormMain& window = open(true);
    // Renames the user while the account window is shown; the label must take up the new name once
    // that window has closed.
    fake.accountInfo.onShow = [this] { fake.webService.user = QStringLiteral("anna.renamed"); };
    QSignalSpy closed(&window, &TFormMain::closed);

    window.MenuItemAbout->trigger();
    window.MenuItemAccountInfo->trigger();
    EXPECT_EQ(window.LabelUsername->text(), QStringLiteral("anna.renamed"));
    EXPECT_TRUE(fake.log.contains("about"));
    fake.log.clear();
    window.MenuItemExitProgram->trigger();

    EXPECT_EQ(closed.count(), 1);
    // Closing leaves exactly one call behind, the reset of the reader.
    EXPECT_EQ(fake.log, QStringList{"reader.reset"});
}

// Calls the help buttons and message routines one after another and then compares all boxes at
// once, so the order of the calls must match the lists of texts and icons below. Eleven calls give
// ten boxes, because the message with the value 4 shows none.
TEST_F(MainWindowTest, HelpButtonsAndMessageRoutinesShowTheirTexts) {
    TFormMain& window = open(false);
    window.ButtonUploadHelp->click();
    window.ButtonConfigDeviceHelp->click();
    using Message = TFormMain::DeviceMessage;
    window.showDeviceMessage(QStringLiteral("Havelmoor Hartwatch"), Message::ConnectionProblem);
    window.showDeviceMessage(QStringLiteral("Havelmoor Hartwatch"), Message::NoLogs);
    window.showDeviceMessage(QStringLiteral("Havelmoor Hartwatch 2"), Message::Found);
    window.showDeviceMessage(QStringLiteral("ignored"), Message::NoneFound);
    window.showDeviceMessage(QStringLiteral("ignored"), static_cast<Message>(4)); // shows nothing
    window.showUploadCompletedMessage();
    window.showWebServiceErrorMessage();
    window.showUpdateRequiredMessage();
    // The last argument marks the text as literal: it is shown unchanged and its %s is not filled
    // in.
    window.showModalMsgDlg(DialogButtons::OkCancel, DialogIcon::Question,
                           QStringLiteral("A literal %s stays as it is."), false);

    EXPECT_EQ(
        messageLines(prompts),
        (QStringList{
            "Load measurements from a device. Connect the device and follow the instructions.",
            "Connect the device and manage the device settings.",
            "Error in connection with Havelmoor Hartwatch. Please check the connection and try again.",
            "Havelmoor Hartwatch does not contain any measurements.", "Havelmoor Hartwatch 2 found.",
            "No supported devices found.", "The measurements have been successfully uploaded to the server.",
            "Error in connection with Havelmoor service. Try again in few moments. If the problem "
            "persists, please contact the support.",
            "This program can not be used unless the update is installed.", "A literal %s stays as it is."}));
    std::vector<std::optional<DialogIcon>> icons;
    for (const auto& box : prompts.shown()) {
        icons.push_back(box.icon);
        EXPECT_EQ(box.title, QStringLiteral("Havelmoor Zeredira"));
    }
    using enum DialogIcon;
    // In call order: the connection problem warns, the failed web service and the required update
    // are errors, the last box keeps the icon it was given, and the others inform.
    EXPECT_EQ(icons, (std::vector<std::optional<DialogIcon>>{Information, Information, Warning, Information,
                                                             Information, Information, Information, Error,
                                                             Error, Question}));
    EXPECT_EQ(prompts.shown().back().buttons, DialogButtons::OkCancel);
}

// A cause given by the caller follows the standard text after a space, within the same line of the
// box and not in a second one.
TEST_F(MainWindowTest, WebServiceErrorCarriesItsCause) {
    TFormMain& window = open(false);
    window.showWebServiceErrorMessage(QStringLiteral("127.0.0.1:9 refused the connection."));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(
        prompts.shown().back().lines,
        QStringList{"Error in connection with Havelmoor service. Try again in few moments. If the problem "
                    "persists, please contact the support. 127.0.0.1:9 refused the connection."});
    EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Error);
}

TEST_F(MainWindowTest, WindowHasTheDesignedFixedClientArea) {
    TFormMain& window = open(false);
    EXPECT_EQ(window.ClientArea->size(), QSize(720, 343));
    // The menu bar adds its height to the client area: a menu of 22 pixels would make the window
    // 365 high.
    EXPECT_EQ(window.height(), 343 + window.MainMenu->height());
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Havelmoor Zeredira"));
}

} // namespace
