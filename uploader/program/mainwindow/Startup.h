#pragma once

#include "platform/core/InstallManifest.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class SingleInstanceLock;

// Where start-up looks. The program uses standard(); tests point it at a temporary installation.
struct StartupSettings {
    // The single-instance lock file.
    QString lockFile;
    // The installation manifest (InstallDirectory, Version).
    QString manifestFile;
    // The folder the required files are relative to, and the files, in check order.
    QString installRoot;
    QStringList requiredFiles;
    // The folder that must be writable, and the options database in it.
    QString dataDir;
    QString databaseFile;
    // The manifest a first run writes, when the program prepares its own first run.
    std::optional<InstallManifest> firstRunManifest;
    // The text table's language until the stored one is read: the system's.
    int startLanguageSlot = TLocalizationHandler::englishSlot;

    // The state root holds Data/havelmoor.ib, the one file the program needs beside its own
    // binaries (which the loader already demands before the program runs). The first run makes
    // it, with the manifest naming the program's folder and version.
    static StartupSettings standard();
};

// The program's life once every check has passed and the first-run questions are answered.
class ProgramRun {
public:
    virtual ~ProgramRun() = default;
    virtual void initializeWebServices() = 0;
    // The program's windows, main window first.
    virtual void createWindows() = 0;
    // Runs until the main window closes.
    virtual void runMessageLoop() = 0;
    // The asynchronous web-service front first (waiting a bounded time for its running worker),
    // then the synchronous client.
    virtual void finalizeWebServices() = 0;
    virtual void destroyWindows() = 0;
};

// The program's start-up and shutdown: binds the localized controls, prepares a first run (see
// FirstRun.h), runs the checks in order (single instance, installation manifest, required files,
// writable data folder, database), asks the first-run questions, then runs the program. A failed check shows
// its box and returns -1 before any window exists, touching nothing a later step would prepare; a normal run
// returns 0 after the database is closed.
int runStartup(const StartupSettings& settings, ProgramRun& program);

// The steps, each showing its own box when it fails.
bool prepareFirstRunOrShowFailure(const StartupSettings& settings);
bool isAlreadyRunning(const StartupSettings& settings, std::unique_ptr<SingleInstanceLock>& lock);
bool checkInstallRegistry(const StartupSettings& settings);
bool checkRequiredFiles(const StartupSettings& settings);
bool checkDataFolderWritable(const StartupSettings& settings);
bool openLocalDatabase(const StartupSettings& settings);
int askApplicationLanguage();
void askMeasurementUnits();
// Asks the language and the units where none is stored; false when the program's end came instead.
bool askFirstRunQuestions(TLocalizationHandler& texts);

// Shows the lost-connection box of the options database and ends the process with code 1.
[[noreturn]] void endAfterDatabaseConnectionLost();
