#include "program/mainwindow/Startup.h"

#include "platform/core/InstallManifest.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/SingleInstanceLock.h"
#include "platform/core/VersionInfo.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/ProgramName.h"
#include "program/mainwindow/EndDeadline.h"
#include "program/mainwindow/FirstRun.h"
#include "program/mainwindow/TerminationSignals.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/SystemLanguage.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>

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

// How long the orderly end after a termination request may take before the process just ends.
constexpr std::chrono::seconds endTime{5};

// The program ends, whatever windows are open: every event loop ends, those of modal windows
// too, without asking the windows (a window that waits for its worker refuses to close), and the
// shutdown after the loop stops the workers within the deadline. The windows' answers from here
// on are no choices, so no flow goes on to a recorder or service operation.
void endOnRequest(EndDeadline& deadline) {
    vcl::requestProgramEnd();
    deadline.start();
    QCoreApplication::exit(0);
}

// The platform's request to quit (the session ends) ends the program as SIGTERM does; out of the
// program's own application object (tests) Qt's handling stays.
class QuitRequestScope {
public:
    explicit QuitRequestScope(EndDeadline& deadline) : application_(qobject_cast<vcl::Application*>(qApp)) {
        if (application_)
            application_->setOnQuitRequest([&deadline] { endOnRequest(deadline); });
    }
    ~QuitRequestScope() {
        if (application_)
            application_->setOnQuitRequest({});
    }
    QuitRequestScope(const QuitRequestScope&) = delete;
    QuitRequestScope& operator=(const QuitRequestScope&) = delete;

private:
    vcl::Application* application_;
};

// The program's end after its run: the web-service layer, the windows, then the options
// database, each once. It follows the event loops or, where the system ends the process right
// after its request (the session's end on Windows), runs in place of them; one that comes while
// an earlier start waits in a step goes on with the steps after it.
class Shutdown {
public:
    explicit Shutdown(ProgramRun& program)
        : steps_{[&program] { program.finalizeWebServices(); }, [&program] { program.destroyWindows(); },
                 [] { dbApi().close(); }} {}

    void run() {
        while (next_ < steps_.size())
            steps_[next_++]();
    }

private:
    const std::array<std::function<void()>, 3> steps_;
    std::size_t next_ = 0;
};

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
    settings.startLanguageSlot = systemLanguageSlot();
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
    // A file of the check's own, made under a name no file has and removed at the end: a file of
    // the user's in the folder is never opened.
    QTemporaryFile probe(settings.dataDir + QStringLiteral("/write-check-XXXXXX.tmp"));
    const bool written = probe.open() && probe.write("test\n") == 5 && probe.flush();
    if (!written) {
        showDataFolderNotWritable(settings.dataDir);
        return false;
    }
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

// The chosen index is stored whichever button closed the box, so the question is asked once; the
// program's end is no answer, and the next start asks again.
void askMeasurementUnits() {
    if (dbApi().getInt(unitsKey, -1) != -1)
        return;
    TFormHVMDialog box;
    box.setRadioItems({localizedText("form_options_text23"), localizedText("form_options_text24")});
    box.setMessageId(QStringLiteral("form_options_text25"));
    box.setTitleId(QStringLiteral("form_options_text22"));
    box.setButtons(DialogButtons::OkCancel);
    box.setIcon(DialogIcon::Question);
    if (box.showModal() != vcl::mrEnded)
        dbApi().setInt(unitsKey, box.getSelectedIndex());
}

// A stored language index outside the list would leave every text empty; it is asked again
// instead. The program's end is no answer: nothing is stored for it.
bool askFirstRunQuestions(TLocalizationHandler& texts) {
    int languageIndex = dbApi().getInt(languageKey, -1);
    if (TLocalizationHandler::indexToLanguage(languageIndex) < 0) {
        languageIndex = askApplicationLanguage();
        if (vcl::programEndRequested())
            return false;
        dbApi().setInt(languageKey, languageIndex);
    }
    texts.setLanguage(TLocalizationHandler::indexToLanguage(languageIndex));
    askMeasurementUnits();
    return !vcl::programEndRequested();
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
    // Title bars name the program after each window's own title, from the first box on.
    QCoreApplication::setApplicationName(vcl::programName());
    QGuiApplication::setApplicationDisplayName(vcl::programName());
    TLocalizationHandler& texts = localizationHandler();
    texts.setLanguage(settings.startLanguageSlot);
    connectLocalizedControls();
    reportExceptionsInMessageBox();
    dbApi().setConnectionLostHandler(&endAfterDatabaseConnectionLost);

    std::unique_ptr<SingleInstanceLock> lock;
    if (!prepareFirstRunOrShowFailure(settings) || isAlreadyRunning(settings, lock) ||
        !checkInstallRegistry(settings) || !checkRequiredFiles(settings) ||
        !checkDataFolderWritable(settings) || !openLocalDatabase(settings))
        return -1;
    // From the first-run questions on, a termination signal ends the program in order.
    EndDeadline deadline(endTime);
    Shutdown shutdown(program);
    const TerminationSignals terminationSignals([&deadline](int) { endOnRequest(deadline); },
                                                [&shutdown] {
                                                    shutdown.run();
                                                    return 0;
                                                });
    const QuitRequestScope quitRequests(deadline);

    if (askFirstRunQuestions(texts)) {
        try {
            program.initializeWebServices();
            program.createWindows();
            texts.updateAllCaptions();
            program.runMessageLoop();
        } catch (...) {
            vcl::reportException(std::current_exception());
        }
    }
    shutdown.run();
    return 0;
}
