/*
 * Runs the built program as a separate process and checks what it reports on standard error and
 * how it exits. The fixture gives each test a fresh temporary installation with a manifest and an
 * options database, and prepare() points a process at it through environment variables. Output is
 * awaited with time limits, so a program that hangs fails the test instead of blocking it.
 */
#include "platform/core/InstallManifest.h"
#include "shell/options/OptionsDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Starts the real program binary over a temporary installation. Message boxes are answered with
// their presets and echoed to standard error (ZEREDIRA_UNATTENDED).
class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        manifest = home.filePath(QStringLiteral("install.ini"));
        // Manifest and database are both written before any process starts, so a test that wants
        // one of them absent has to say so, as the missing manifest test does with its own path.
        ASSERT_TRUE((InstallManifest{home.path(), QStringLiteral("3.1.2.0")}.write(manifest)));
        createOptionsDatabase(home.filePath(QStringLiteral("Data/havelmoor.ib")));
    }

    void prepare(QProcess& program, const QString& manifestPath) const {
        // Starts from the test's own environment and overrides single values, so library paths and
        // the like still reach the program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEREDIRA_HOME"), home.path());
        environment.insert(QStringLiteral("ZEREDIRA_MANIFEST"), manifestPath);
        environment.insert(QStringLiteral("ZEREDIRA_UNATTENDED"), QStringLiteral("1"));
        // The offscreen platform lets the program create its windows on a machine without a
        // display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(UPLOADER_BINARY));
        // waitForReadyRead watches only the current read channel; without this line waitForError
        // would wait for standard output.
        program.setReadChannel(QProcess::StandardError);
    }

    // Reads the program's standard error until it holds the text or the program ends.
    static bool waitForError(QProcess& program, const QString& text, QByteArray& seen) {
        // The text may arrive split over several reads, so the search covers everything collected
        // in seen, which the caller can also print on failure. The 60 second limit applies to each
        // wait for new output, not to the whole loop.
        while (!seen.contains(text.toUtf8())) {
            if (!program.waitForReadyRead(60000))
                return false;
            seen += program.readAllStandardError();
        }
        return true;
    }

    QTemporaryDir home;
    QString manifest;
};

TEST_F(ProgramProcessTest, SecondCopyShowsTheAlreadyRunningWarningAndExitsWithTheFailureCode) {
    QProcess first;
    prepare(first, manifest);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    // The first run's language question comes after the lock is taken.
    QByteArray firstErrors;
    // Starting the second copy earlier would be a race over which of the two gets the lock.
    ASSERT_TRUE(waitForError(first, QStringLiteral("Select language"), firstErrors))
        << firstErrors.toStdString();

    QProcess second;
    prepare(second, manifest);
    second.start();
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString errors = QString::fromUtf8(second.readAllStandardError());

    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 255);
    EXPECT_TRUE(errors.contains(QStringLiteral("Havelmoor Zeredira is already running.")))
        << errors.toStdString();
    // The refused second copy must leave the first one running.
    EXPECT_EQ(first.state(), QProcess::Running);

    // A terminate signal closes the first copy's main window: an ordinary shutdown.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    // NormalExit shows that the program handled the signal itself; a process killed by an
    // unhandled terminate signal is reported as CrashExit.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramProcessTest, MissingManifestEndsBeforeAnyWindowWithTheFailureCode) {
    QProcess program;
    // Only the manifest path is wrong here; the home folder and its database are in place, so the
    // failure comes from the manifest alone.
    prepare(program, home.filePath(QStringLiteral("absent.ini")));
    program.start();
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());

    EXPECT_EQ(program.exitCode(), 255);
    EXPECT_TRUE(errors.contains(QStringLiteral("System register not found"))) << errors.toStdString();
}
