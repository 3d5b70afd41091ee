/*
 * Runs the program's startup sequence against temporary installations and checks its return value,
 * the boxes it shows and the order in which it drives the program. A test prepares files and
 * options, queues answers in a message box script, calls runStartup, and then reads the script,
 * the recorded steps and the database. The options database and the localization handler are
 * shared by the whole process, so the helpers close the database after use and the fixture puts
 * the language back to English. In these tests a failed check gives -1, while a start that got as
 * far as the program gives 0, even when creating the windows threw.
 */
#include "program/mainwindow/Startup.h"

#include "platform/core/InstallManifest.h"
#include "platform/core/SingleInstanceLock.h"
#include "platform/vcl/Prompts.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/SecretStores.h"
#include "testsupport/uiscript/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Records the program's life after the checks, and what it finds while running.
class RecordingProgram : public ProgramRun {
public:
    // The overrides append their own names, so a test can compare the program's whole life as one
    // list; a step that did not run is simply absent from it.
    void initializeWebServices() override { steps << QStringLiteral("initializeWebServices"); }
    void createWindows() override {
        // Recorded before the possible throw, so a failed creation still appears in the list.
        steps << QStringLiteral("createWindows");
        // Taken while startup's choice of language is in force, and compared by the tests after
        // runStartup has returned.
        languageWhileRunning = localizationHandler().getLanguage();
        if (failToCreateWindows)
            throw std::runtime_error("window creation failed");
    }
    void runMessageLoop() override { steps << QStringLiteral("runMessageLoop"); }
    void finalizeWebServices() override { steps << QStringLiteral("finalizeWebServices"); }
    void destroyWindows() override {
        steps << QStringLiteral("destroyWindows");
        // The installation stores Probe as "stored" and the fallback here is "x", so true means
        // the value could still be read from the database while the windows were being destroyed.
        databaseOpenAtWindowEnd = dbApi().getString(QStringLiteral("Probe"), QStringLiteral("x")) == "stored";
    }

    QStringList steps;
    // Stays -1 when createWindows did not run.
    int languageWhileRunning = -1;
    bool databaseOpenAtWindowEnd = false;
    bool failToCreateWindows = false;
};

// A complete temporary installation: manifest, data folder and options database.
struct Installation {
    // Builds an installation that passes the startup checks as it stands; a test then spoils or
    // changes one thing in it.
    Installation() {
        EXPECT_TRUE(root.isValid());
        settings.lockFile = root.filePath(QStringLiteral("Data/uploader.lock"));
        settings.manifestFile = root.filePath(QStringLiteral("install.ini"));
        settings.installRoot = root.path();
        settings.requiredFiles = {QStringLiteral("Data/havelmoor.ib")};
        settings.dataDir = root.filePath(QStringLiteral("Data"));
        settings.databaseFile = root.filePath(QStringLiteral("Data/havelmoor.ib"));
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // argument in two.
        EXPECT_TRUE((InstallManifest{root.path(), QStringLiteral("3.1.2.0")}.write(settings.manifestFile)));
        createOptionsDatabase(settings.databaseFile);
        // The replacement secret store is in place before store() writes the first option.
        dbApi().setSecretStore(std::make_shared<testsupport::NoKeyring>());
        store({{"Probe", "stored"}});
    }

    // Opens and closes the database around the writes, so that it is closed when startup opens it
    // by itself. An empty value stands for a question not yet answered: with MeasurementUnits set
    // to "", the next start asks for the units.
    void store(std::initializer_list<std::pair<const char*, const char*>> options) {
        dbApi().open(settings.databaseFile);
        for (const auto& [key, value] : options)
            dbApi().setString(QString::fromLatin1(key), QString::fromUtf8(value));
        dbApi().close();
    }

    // Reads an option back after a run. The fallback of -100 matches no value the tests expect, so
    // a missing option fails the comparison and cannot pass for a valid index such as 0.
    int stored(const char* key) {
        dbApi().open(settings.databaseFile);
        const int value = dbApi().getInt(QString::fromLatin1(key), -100);
        dbApi().close();
        return value;
    }

    // Deletes the folder when the installation is destroyed, so the paths in settings are good
    // only for as long as this object lives.
    QTemporaryDir root;
    StartupSettings settings;
};

// Lets the script answer the boxes for just the length of one startup and hands back startup's
// result. The script outlives the call, so the caller can read the shown boxes from it afterwards.
int startWithAnswers(const StartupSettings& settings, MessageBoxScript& script, ProgramRun& program) {
    const vcl::ScopedPrompts answering(script);
    return runStartup(settings, program);
}

// Gives a test one intact installation, a script without answers and a program that records its
// steps. A run changes the process-wide language, hence the reset in TearDown.
class StartupTest : public ::testing::Test {
protected:
    void TearDown() override { localizationHandler().setLanguage(TLocalizationHandler::englishSlot); }

    // For tests that need just the fixture's installation; tests that loop over several build
    // their own and call startWithAnswers.
    int start() { return startWithAnswers(install.settings, script, program); }

    Installation install;
    MessageBoxScript script;
    RecordingProgram program;
};

// One way to spoil an installation and the box that must follow. A lock made by breakInstallation
// goes into its second argument, which the test owns, so it is still held when startup runs. The
// expected message is built from the settings after the damage, so a data folder changed to /proc
// appears in the text.
struct FailureCase {
    const char* name;
    std::function<void(Installation&, std::unique_ptr<SingleInstanceLock>&)> breakInstallation;
    std::function<QString(const StartupSettings&)> message;
    DialogIcon icon;
};

// Spoils a new installation for each case and expects the same pattern: result -1, exactly one box
// with an OK button, and no step of the program run.
TEST_F(StartupTest, EachFailedCheckShowsItsBoxInEnglishAndStopsBeforeLaterSteps) {
    const FailureCase cases[] = {
        {"another copy runs",
         [](Installation& i, auto& lock) {
             // Stored in the caller's pointer because a lock local to this lambda would be
             // released before startup begins.
             lock = std::make_unique<SingleInstanceLock>(i.settings.lockFile);
         },
         [](const StartupSettings&) { return QStringLiteral("Havelmoor Zeredira is already running."); },
         DialogIcon::Warning},
        {"no manifest", [](Installation& i, auto&) { QFile::remove(i.settings.manifestFile); },
         [](const StartupSettings&) { return QStringLiteral("System register not found"); },
         DialogIcon::Error},
        {"manifest without version",
         [](Installation& i, auto&) {
             // A manifest that exists but has an empty version must give the same box as a
             // manifest that is missing.
             ASSERT_TRUE((InstallManifest{i.root.path(), QString()}.write(i.settings.manifestFile)));
         },
         [](const StartupSettings&) { return QStringLiteral("System register not found"); },
         DialogIcon::Error},
        {"two required files missing",
         [](Installation& i, auto&) {
             // The first file exists and the other two do not. The box must name the first missing
             // one in list order, lib/intl/fbintl.so, and say nothing of Data/missing.ib.
             i.settings.requiredFiles = {QStringLiteral("Data/havelmoor.ib"),
                                         QStringLiteral("lib/intl/fbintl.so"),
                                         QStringLiteral("Data/missing.ib")};
         },
         [](const StartupSettings&) { return QStringLiteral("File lib/intl/fbintl.so not found"); },
         DialogIcon::Error},
        {"database file missing", [](Installation& i, auto&) { QFile::remove(i.settings.databaseFile); },
         [](const StartupSettings&) { return QStringLiteral("File Data/havelmoor.ib not found"); },
         DialogIcon::Error},
        {"data folder not writable",
         // The kernel's process folder takes no file, not even root's.
         [](Installation& i, auto&) { i.settings.dataDir = QStringLiteral("/proc"); },
         [](const StartupSettings& s) {
             return QStringLiteral("The system has no write access to database folder: ") + s.dataDir +
                    QStringLiteral(". Check write access.");
         },
         DialogIcon::Error},
        {"broken database",
         [](Installation& i, auto&) {
             // The file still exists after this, so the check for required files passes and the
             // failure comes from opening 4096 bytes that are no database.
             QFile file(i.settings.databaseFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(4096, 'x'));
         },
         [](const StartupSettings& s) {
             return QStringLiteral("Database error while initializing file ") + s.databaseFile +
                    QStringLiteral(". Please contact software provider.");
         },
         DialogIcon::Error},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        Installation broken;
        // A stored language must not change the language of these boxes.
        broken.store({{"ApplicationLanguage", "2"}, {"MeasurementUnits", ""}});
        // Declared after the installation and so destroyed before it: the lock is let go while its
        // folder still exists.
        std::unique_ptr<SingleInstanceLock> otherCopy;
        failure.breakInstallation(broken, otherCopy);
        MessageBoxScript boxes;
        RecordingProgram notRun;

        EXPECT_EQ(startWithAnswers(broken.settings, boxes, notRun), -1);

        // An assertion that ends the test here, because front() on an empty list is undefined
        // behaviour.
        ASSERT_EQ(boxes.shown().size(), 1u);
        const MessageBoxScript::Shown& box = boxes.shown().front();
        EXPECT_EQ(box.title, QStringLiteral("Havelmoor Zeredira"));
        EXPECT_EQ(box.lines, QStringList{failure.message(broken.settings)});
        EXPECT_EQ(box.icon, failure.icon);
        EXPECT_EQ(box.buttons, DialogButtons::Ok);
        // Not even the web services may be initialized after a failed check.
        EXPECT_TRUE(notRun.steps.isEmpty());
    }
}

// The check that the data folder takes files writes a file of its own and removes only that,
// also when the write fails: the user's own test.txt there stays as it was.
TEST_F(StartupTest, TheDataFolderCheckLeavesTheUsersFilesAndNoneOfItsOwn) {
    const QByteArray usersOwn("the user's notes on the group's measurement day\n");
    const struct {
        const char* name;
        bool fullDisk;
    } cases[] = {{"a start", false}, {"a full disk", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation installed;
        // With both answers stored, a good start asks nothing. The expected number of boxes is
        // therefore 0 for the plain start and 1, the failure itself, for the full disk.
        installed.store({{"ApplicationLanguage", "1"}, {"MeasurementUnits", "0"}});
        const QString own = installed.settings.dataDir + QStringLiteral("/test.txt");
        {
            QFile file(own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(usersOwn), usersOwn.size());
        }
        const QDir data(installed.settings.dataDir);
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // The folder's content before the start plus the lock file is what must be there
        // afterwards, in both cases. The lock file's name may already be in the listing, so
        // duplicates are dropped, and the sort puts the added name where the listing by name at
        // the end will have it.
        QStringList expected = data.entryList(all);
        expected << QFileInfo(installed.settings.lockFile).fileName();
        expected.removeDuplicates();
        expected.sort();
        MessageBoxScript boxes;
        RecordingProgram run;
        {
            // A file cannot grow past four bytes: the check's write of five fails.
            std::optional<testsupport::FileSizeLimit> full;
            // Emplaced only for the full disk; otherwise the optional stays empty and no limit
            // applies. It ends with the surrounding block, before the files are read back.
            if (c.fullDisk)
                full.emplace(4);
            EXPECT_EQ(startWithAnswers(installed.settings, boxes, run), c.fullDisk ? -1 : 0);
        }
        EXPECT_EQ(boxes.shown().size(), c.fullDisk ? 1u : 0u);
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compares the bytes and not just the existence of the file: a check that had reused the
        // name test.txt would have replaced or removed the notes.
        EXPECT_EQ(file.readAll(), usersOwn);
        EXPECT_EQ(data.entryList(all, QDir::Name), expected);
    }
}

// Before the options database is open the boxes speak the system's language; a stored language
// (here another one) is not read yet.
TEST_F(StartupTest, BoxesBeforeTheStoredLanguageComeInTheSystemsLanguage) {
    // systemSlot is the language startup begins with, and storedIndex deliberately names another
    // one. With Finnish and "1", for example, a startup that read the stored option too early
    // would show the English text.
    struct LanguageCase {
        int systemSlot;
        const char* storedIndex;
        QString alreadyRunning;
        QString noManifest;
    };
    const LanguageCase cases[] = {
        {TLocalizationHandler::finnishSlot, "1", QStringLiteral("Havelmoor Zeredira on jo käynnissä."),
         QStringLiteral("Järjestelmärekisteriä ei löydy")},
        {TLocalizationHandler::swedishSlot, "0", QStringLiteral("Havelmoor Zeredira körs redan."),
         QStringLiteral("Systemregistret hittades inte")},
        {TLocalizationHandler::englishSlot, "0", QStringLiteral("Havelmoor Zeredira is already running."),
         QStringLiteral("System register not found")},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.systemSlot);
        Installation running;
        running.settings.startLanguageSlot = c.systemSlot;
        running.store({{"ApplicationLanguage", c.storedIndex}});
        // The test itself holds the lock, so a second attempt counts as another copy even from
        // within the same process.
        const SingleInstanceLock otherCopy(running.settings.lockFile);
        MessageBoxScript secondCopy;
        RecordingProgram notRun;
        EXPECT_EQ(startWithAnswers(running.settings, secondCopy, notRun), -1);
        ASSERT_EQ(secondCopy.shown().size(), 1u);
        EXPECT_EQ(secondCopy.shown().front().lines, QStringList{c.alreadyRunning});

        Installation broken;
        broken.settings.startLanguageSlot = c.systemSlot;
        // This installation has its own folder and so its own free lock; the manifest check is the
        // one that fails.
        ASSERT_TRUE(QFile::remove(broken.settings.manifestFile));
        MessageBoxScript boxes;
        EXPECT_EQ(startWithAnswers(broken.settings, boxes, notRun), -1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().lines, QStringList{c.noManifest});
        // Both starts were given the same recorder, so this one check covers the two of them.
        EXPECT_TRUE(notRun.steps.isEmpty());
    }
}

// The answer to the first box decides the language of the second: index 2 is Svenska, so the units
// are asked in Swedish. Both indexes must be in the database afterwards.
TEST_F(StartupTest, FirstRunAsksTheLanguageInEnglishThenTheUnitsInTheChosenLanguageAndStoresBoth) {
    // The first number is the box's result, 1 for OK and 2 for Cancel; the last is the index of
    // the selected radio item.
    script.push({1, false, 2});
    script.push({2, false, 1}); // Cancel still stores the selected units
    // The name the window system puts after each box's title in its title bar.
    struct ProgramNameAtEachBox : vcl::Prompts {
        explicit ProgramNameAtEachBox(MessageBoxScript& answers) : script(answers) {}
        // Notes the name at the moment the box would open and leaves the answer to the script,
        // whose list of shown boxes is filled as usual.
        bool answerModal(vcl::Form& form) override {
            names << QGuiApplication::applicationDisplayName();
            return script.answerModal(form);
        }
        MessageBoxScript& script;
        QStringList names;
    } titleBars(script);
    // With an empty display name Qt falls back to the application name. If startup had not set its
    // own name before the first box, "startup_tests" would be recorded here.
    QCoreApplication::setApplicationName(QStringLiteral("startup_tests"));
    QGuiApplication::setApplicationDisplayName(QString());

    {
        // Installed by hand because startWithAnswers accepts only a MessageBoxScript, and this
        // recorder is another kind of Prompts.
        const vcl::ScopedPrompts answering(titleBars);
        EXPECT_EQ(runStartup(install.settings, program), 0);
    }
    // Two equal entries, one for each box, so the name is already set when the language is asked.
    EXPECT_EQ(titleBars.names, QStringList(2, QStringLiteral("Havelmoor Zeredira")));

    ASSERT_EQ(script.shown().size(), 2u);
    const auto& language = script.shown()[0];
    EXPECT_EQ(language.title, QStringLiteral("Havelmoor Zeredira"));
    EXPECT_EQ(language.lines, QStringList{QStringLiteral("Select language")});
    EXPECT_EQ(language.radioItems, (QStringList{"Suomi", "English", "Svenska"}));
    EXPECT_EQ(language.icon, DialogIcon::Question);
    EXPECT_EQ(language.buttons, DialogButtons::Ok);
    const auto& units = script.shown()[1];
    EXPECT_EQ(units.title, QStringLiteral("Måttenheter"));
    EXPECT_EQ(units.lines, QStringList{QStringLiteral("Välj vilka måttenheter som ska användas.")});
    EXPECT_EQ(units.radioItems, (QStringList{"SI-enheter", "Brittiska enheter"}));
    EXPECT_EQ(units.buttons, DialogButtons::OkCancel);
    EXPECT_EQ(program.languageWhileRunning, TLocalizationHandler::swedishSlot);
    EXPECT_EQ(install.stored("ApplicationLanguage"), 2);
    // Index 1, the British units, is stored although the box was left with Cancel.
    EXPECT_EQ(install.stored("MeasurementUnits"), 1);
}

TEST_F(StartupTest, StoredAnswersAreNotAskedAgain) {
    // A null units pointer means that the option is stored empty, so the units question is
    // expected. The stored language decides in which language it is asked.
    struct Case {
        const char* language;
        const char* units;
        int expectedSlot;
        QStringList questions;
    } cases[] = {
        {"2", "1", TLocalizationHandler::swedishSlot, {}},
        {"0", "0", TLocalizationHandler::finnishSlot, {}},
        {"0", nullptr, TLocalizationHandler::finnishSlot, {QStringLiteral("Mittayksiköt")}},
        // An index outside the list would leave every text empty: it is asked again.
        {"7", "0", TLocalizationHandler::englishSlot, {QStringLiteral("Havelmoor Zeredira")}},
    };
    // The cases share one installation and one recorder. The recorder's language is overwritten by
    // each run, while its steps pile up and are not compared here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Drops the boxes shown in the previous case and any answer it did not use.
        script = MessageBoxScript();
        // One answer is enough, as no case asks more than one question. Index 1 means English in
        // the language box, which is why the case with the stored index 7 ends in English.
        script.push({1, false, 1});
        // Both options are written again for each case, because the run before may have stored its
        // answers in the same database.
        install.store({{"ApplicationLanguage", c.language}});
        if (c.units)
            install.store({{"MeasurementUnits", c.units}});
        else
            install.store({{"MeasurementUnits", ""}});

        EXPECT_EQ(start(), 0);

        // The title tells which question was asked: the language box carries the program's name,
        // the units box a translated title.
        QStringList titles;
        for (const auto& box : script.shown())
            titles << box.title;
        EXPECT_EQ(titles, c.questions);
        EXPECT_EQ(program.languageWhileRunning, c.expectedSlot);
    }
}

TEST_F(StartupTest, NormalRunShutsDownInOrderAndClosesTheDatabaseLast) {
    install.store({{"ApplicationLanguage", "1"}, {"MeasurementUnits", "0"}});

    EXPECT_EQ(start(), 0);

    // The web services are finalized before the windows are destroyed, and the window step still
    // finds the database open.
    EXPECT_EQ(program.steps, (QStringList{"initializeWebServices", "createWindows", "runMessageLoop",
                                          "finalizeWebServices", "destroyWindows"}));
    EXPECT_TRUE(program.databaseOpenAtWindowEnd);
    EXPECT_TRUE(script.shown().empty());
    // The lock is released with the run: a next start passes the check.
    SingleInstanceLock next(install.settings.lockFile);
    // A lock left held by the finished run would make this attempt fail, as it does for a second
    // copy.
    EXPECT_TRUE(next.isHeld());
}

TEST_F(StartupTest, AnExceptionWhileRunningIsShownAndTheProgramStillShutsDown) {
    install.store({{"ApplicationLanguage", "1"}, {"MeasurementUnits", "0"}});
    program.failToCreateWindows = true;

    // The exception does not leave runStartup and does not change its result. It becomes one box,
    // after which the normal shutdown steps follow.
    EXPECT_EQ(start(), 0);

    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown().front().lines.join(' ').contains(QStringLiteral("window creation failed")));
    // The message loop is missing because the windows did not come into being; the two shutdown
    // steps keep their usual order.
    EXPECT_EQ(program.steps, (QStringList{"initializeWebServices", "createWindows", "finalizeWebServices",
                                          "destroyWindows"}));
}

// Gives the nine permission bits, for example 0600 from a mode of 0100600, or -1 when the path
// cannot be examined, so a missing file cannot match an expected mode.
int accessBits(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A user's state folder before the program's first run: nothing of it exists yet.
struct FreshState {
    // Only the temporary root exists; the state folder below it is named in the settings but left
    // for startup to make.
    FreshState() {
        EXPECT_TRUE(root.isValid());
        const QString state = root.filePath(QStringLiteral("state"));
        settings.lockFile = state + QStringLiteral("/Data/uploader.lock");
        settings.manifestFile = state + QStringLiteral("/install.ini");
        settings.installRoot = state;
        settings.requiredFiles = {QStringLiteral("Data/havelmoor.ib")};
        settings.dataDir = state + QStringLiteral("/Data");
        settings.databaseFile = state + QStringLiteral("/Data/havelmoor.ib");
        // The directory and version occur in no other settings here, so finding them in the
        // written manifest proves that they came from this member.
        settings.firstRunManifest =
            InstallManifest{QStringLiteral("/opt/zeredira/bin"), QStringLiteral("9.8.7.6")};
        dbApi().setSecretStore(std::make_shared<testsupport::NoKeyring>());
    }

    QTemporaryDir root;
    StartupSettings settings;
};

// Starts with no state folder at all. Startup must make the folder, the manifest and the database
// first, and then go on like any start without stored answers, with one question for the language
// and one for the units.
TEST(StartupFirstRunTest, AFreshStateFolderGetsItsManifestAndDatabaseAndTheQuestionsAreAsked) {
    FreshState fresh;
    MessageBoxScript script;
    script.push({1, false, 1});
    script.push({1, false, 0});
    RecordingProgram program;

    EXPECT_EQ(startWithAnswers(fresh.settings, script, program), 0);

    const auto manifest = InstallManifest::read(fresh.settings.manifestFile);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->installDirectory, QStringLiteral("/opt/zeredira/bin"));
    EXPECT_EQ(manifest->version, QStringLiteral("9.8.7.6"));
    // Folder and database are open to their owner alone: 0700 for the folder, which needs the
    // execute bit to be entered, and 0600 for the file.
    EXPECT_EQ(accessBits(fresh.settings.dataDir), 0700);
    EXPECT_EQ(accessBits(fresh.settings.databaseFile), 0600);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].lines, QStringList{QStringLiteral("Select language")});
    // Five steps are a complete run, from initializing the web services to destroying the windows.
    EXPECT_EQ(program.steps.size(), 5);
    // The answers went into the new database; nothing of the preparation is left beside it.
    dbApi().open(fresh.settings.databaseFile);
    EXPECT_EQ(dbApi().getInt(QStringLiteral("ApplicationLanguage"), -1), 1);
    dbApi().close();
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would fail
    // the comparison.
    EXPECT_EQ(QDir(fresh.root.filePath(QStringLiteral("state")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Data", "install.ini"}));
}

// One state of the folder before the first start. An empty failure means that startup must get as
// far as the language question, and an empty check means that there is nothing to look at
// afterwards.
struct FirstRunCase {
    const char* name;
    std::function<void(FreshState&)> before;
    // The failure box, or empty when the start goes on to the first-run questions.
    std::function<QString(const StartupSettings&)> failure;
    std::function<void(const FreshState&)> check;
};

TEST(StartupFirstRunTest, WhatExistsIsKeptAndWhatCannotBeMadeIsReported) {
    const FirstRunCase cases[] = {
        {"a manifest of its own is kept",
         [](FreshState& f) {
             // Differs from firstRunManifest in both fields, so an overwritten manifest would be
             // noticed. The database must still be created, as the data folder does not exist yet.
             ASSERT_TRUE((InstallManifest{"/usr/lib/elsewhere", "1.0"}.write(f.settings.manifestFile)));
         },
         nullptr,
         [](const FreshState& f) {
             const auto manifest = InstallManifest::read(f.settings.manifestFile);
             ASSERT_TRUE(manifest);
             EXPECT_EQ(manifest->installDirectory, "/usr/lib/elsewhere");
             EXPECT_TRUE(QFileInfo(f.settings.databaseFile).isFile());
         }},
        {"a data folder without its database is no first run",
         [](FreshState& f) {
             // The existing data folder is what tells this case from a first run: the lost
             // database is reported and no empty one is put in its place.
             ASSERT_TRUE(QDir().mkpath(f.settings.dataDir));
             ASSERT_TRUE((InstallManifest{"/usr/lib/elsewhere", "1.0"}.write(f.settings.manifestFile)));
         },
         [](const StartupSettings&) { return QStringLiteral("File Data/havelmoor.ib not found"); },
         [](const FreshState& f) { EXPECT_FALSE(QFileInfo::exists(f.settings.databaseFile)); }},
        {"a file where the state folder goes",
         [](FreshState& f) {
             // Opening for writing creates an empty regular file under the state folder's name, so
             // neither that folder nor the data folder below it can be made.
             QFile blocker(f.settings.installRoot);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         [](const StartupSettings& s) {
             return QStringLiteral("The system has no write access to database folder: ") + s.dataDir +
                    QStringLiteral(". Check write access.");
         },
         nullptr},
        // Left for the manifest check to report; the data folder is made all the same.
        {"a folder where the manifest goes",
         [](FreshState& f) { ASSERT_TRUE(QDir().mkpath(f.settings.manifestFile)); },
         [](const StartupSettings&) { return QStringLiteral("System register not found"); },
         [](const FreshState& f) { EXPECT_TRUE(QFileInfo(f.settings.databaseFile).isFile()); }},
    };
    for (const FirstRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshState fresh;
        c.before(fresh);
        MessageBoxScript script;
        // Used by the case that reaches the two questions; the failing cases stop at their box
        // before any answer is needed by a question.
        script.push({1, false, 1});
        script.push({1, false, 0});
        RecordingProgram program;

        const int result = startWithAnswers(fresh.settings, script, program);

        // Both branches below read front(), which needs at least one box.
        ASSERT_FALSE(script.shown().empty());
        if (c.failure) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(script.shown().front().lines, QStringList{c.failure(fresh.settings)});
        } else {
            // The language question comes after the file checks, so seeing it first shows that
            // none of them failed.
            EXPECT_EQ(script.shown().front().lines, QStringList{QStringLiteral("Select language")});
        }
        if (c.check)
            c.check(fresh);
    }
}

TEST(StartupDeathTest, ALostDatabaseConnectionShowsTheBoxAndEndsWithAFailureCode) {
    // This style starts the test program anew for the child process. A plain fork would carry over
    // only the calling thread of a process that may have several.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. The last argument is a regular expression that is
    // matched against the child's standard error, so the answered box has to write its text there.
    EXPECT_EXIT(
        {
            const MessageBoxes answered(MessageBoxes::Mode::Answer);
            endAfterDatabaseConnectionLost();
        },
        ::testing::ExitedWithCode(1), "Database connection lost. Restart program.");
}

} // namespace
