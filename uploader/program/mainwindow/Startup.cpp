#include "program/mainwindow/Startup.h"

#include "platform/core/InstallManifest.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/SingleInstanceLock.h"
#include "platform/core/VersionInfo.h"
#include "platform/vcl/HandlerGuard.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "program/mainwindow/FirstRun.h"
#include "program/mainwindow/TFormMain.h"
#include "program/mainwindow/TerminationSignals.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace {

const QString languageKey = QStringLiteral("ApplicationLanguage");
const QString unitsKey = QStringLiteral("MeasurementUnits");
const QString applicationNameId = QStringLiteral("gen_application_name");

// A start-up failure: OK only, owned by the application, titled with the program's name.
void showFailure(const QString& message) {
    TFormHVMDialog box;
    box.setTitleId(applicationNameId);
    box.setMessage(message);
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Error);
    box.showModal();
}

// A termination signal closes the main window, which ends the run in order; before the main
// window exists the signal ends the program as it would by default.
void closeOnTerminationSignal(int signal) {
    if (FormMain && FormMain->isVisible()) {
        FormMain->close();
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void showDataFolderNotWritable(const QString& dataDir) {
    showFailure(localizedText("gen_application_no_DBIORights1") + QStringLiteral(": ") + dataDir +
                QStringLiteral(". ") + localizedText("gen_application_no_DBIORights2"));
}

void showDatabaseError(const QString& databaseFile) {
    showFailure(localizedText("gen_application_db_error") + QStringLiteral(" ") + databaseFile +
                QStringLiteral(". ") + localizedText("gen_contact_software_provider"));
}

} // namespace

StartupSettings StartupSettings::standard() {
    StartupSettings settings;
    settings.lockFile = SingleInstanceLock::defaultPath();
    settings.manifestFile = InstallManifest::defaultPath();
    settings.installRoot = programfolders::stateRoot();
    settings.requiredFiles = {QStringLiteral("Data/havelmoor.ib")};
    settings.dataDir = programfolders::dataDir();
    settings.databaseFile = settings.dataDir + QStringLiteral("/havelmoor.ib");
    settings.firstRunManifest =
        InstallManifest{programfolders::programDir(), versioninfo::value(QStringLiteral("ProductVersion"))};
    return settings;
}

// Before the lock, which lives in the data folder that a first run makes.
bool prepareFirstRunOrShowFailure(const StartupSettings& settings) {
    if (!settings.firstRunManifest)
        return true;
    switch (prepareFirstRun(*settings.firstRunManifest, settings.manifestFile, settings.dataDir,
                            settings.databaseFile)) {
    case FirstRunResult::NotFirstRun:
    case FirstRunResult::Prepared:
        return true;
    case FirstRunResult::FolderNotWritable:
        showDataFolderNotWritable(settings.dataDir);
        return false;
    case FirstRunResult::DatabaseNotCreated:
        showDatabaseError(settings.databaseFile);
        return false;
    }
    return false;
}

// A lock that cannot even be opened (no data folder yet) is no other copy: the checks after this
// one name what is wrong with the installation.
bool isAlreadyRunning(const StartupSettings& settings, std::unique_ptr<SingleInstanceLock>& lock) {
    lock = std::make_unique<SingleInstanceLock>(settings.lockFile);
    if (!lock->heldElsewhere())
        return false;
    lock.reset();
    const QString name = localizedText("gen_application_name");
    TFormHVMDialog box;
    box.setTitle(name);
    box.setMessage(name + QStringLiteral(" ") + localizedText("gen_application_running").toLower());
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Warning);
    box.showModal();
    return true;
}

bool checkInstallRegistry(const StartupSettings& settings) {
    if (InstallManifest::read(settings.manifestFile))
        return true;
    TFormHVMDialog box;
    box.setTitleId(applicationNameId);
    box.setMessageId(QStringLiteral("gen_application_no_registry"));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Error);
    box.showModal();
    return false;
}

bool checkRequiredFiles(const StartupSettings& settings) {
    for (const QString& relativePath : settings.requiredFiles) {
        if (QFileInfo(settings.installRoot + u'/' + relativePath).isFile())
            continue;
        showFailure(textWithValue(localizedText("gen_application_file_missing"), relativePath));
        return false;
    }
    return true;
}

bool checkDataFolderWritable(const StartupSettings& settings) {
    QFile probe(settings.dataDir + QStringLiteral("/test.txt"));
    bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    written = written && probe.write("test\n") == 5 && probe.flush();
    probe.close();
    if (!written) {
        showDataFolderNotWritable(settings.dataDir);
        return false;
    }
    probe.remove();
    return true;
}

bool openLocalDatabase(const StartupSettings& settings) {
    try {
        dbApi().open(settings.databaseFile);
        return true;
    } catch (const std::exception&) {
        showDatabaseError(settings.databaseFile);
        return false;
    }
}

int askApplicationLanguage() {
    const TLocalizationHandler& texts = localizationHandler();
    TFormHVMDialog box;
    box.setMessage(
        texts.getTextInLanguage(TLocalizationHandler::englishSlot, QStringLiteral("form_options_text2")));
    box.setTitleId(applicationNameId);
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Question);
    box.setRadioItems(
        {texts.getTextInLanguage(TLocalizationHandler::finnishSlot, QStringLiteral("gen_language_finnish")),
         texts.getTextInLanguage(TLocalizationHandler::englishSlot, QStringLiteral("gen_language_english")),
         texts.getTextInLanguage(TLocalizationHandler::swedishSlot, QStringLiteral("gen_language_swedish"))});
    box.showModal();
    return box.getSelectedIndex();
}

// The chosen index is stored whichever button closed the box, so the question is asked once.
void askMeasurementUnits() {
    if (dbApi().getInt(unitsKey, -1) != -1)
        return;
    TFormHVMDialog box;
    box.setRadioItems({localizedText("form_options_text23"), localizedText("form_options_text24")});
    box.setMessageId(QStringLiteral("form_options_text25"));
    box.setTitleId(QStringLiteral("form_options_text22"));
    box.setButtons(DialogButtons::OkCancel);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    dbApi().setInt(unitsKey, box.getSelectedIndex());
}

void endAfterDatabaseConnectionLost() {
    TFormHVMDialog box;
    box.setTitleId(applicationNameId);
    box.setMessageId(QStringLiteral("gen_application_db_connection_lost"));
    box.setMessageId(QStringLiteral("gen_application_restart"));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Error);
    box.showModal();
    // The windows and workers are still alive: no clean-up may run behind them.
    std::_Exit(1);
}

int runStartup(const StartupSettings& settings, ProgramRun& program) {
    TLocalizationHandler& texts = localizationHandler();
    texts.setLanguage(TLocalizationHandler::englishSlot);
    connectLocalizedControls();
    reportExceptionsInMessageBox();
    dbApi().setConnectionLostHandler(&endAfterDatabaseConnectionLost);

    std::unique_ptr<SingleInstanceLock> lock;
    if (!prepareFirstRunOrShowFailure(settings) || isAlreadyRunning(settings, lock) ||
        !checkInstallRegistry(settings) || !checkRequiredFiles(settings) ||
        !checkDataFolderWritable(settings) || !openLocalDatabase(settings))
        return -1;
    const TerminationSignals terminationSignals(&closeOnTerminationSignal);

    // A stored index outside the list would leave every text empty; it is asked again instead.
    int languageIndex = dbApi().getInt(languageKey, -1);
    if (TLocalizationHandler::indexToLanguage(languageIndex) < 0) {
        languageIndex = askApplicationLanguage();
        dbApi().setInt(languageKey, languageIndex);
    }
    texts.setLanguage(TLocalizationHandler::indexToLanguage(languageIndex));
    askMeasurementUnits();

    try {
        program.initializeWebServices();
        program.createWindows();
        texts.updateAllCaptions();
        program.runMessageLoop();
    } catch (...) {
        vcl::reportException(std::current_exception());
    }
    program.finalizeWebServices();
    program.destroyWindows();
    dbApi().close();
    return 0;
}
