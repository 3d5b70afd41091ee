/*
 * Runs the built program as a child process and judges it from outside, by its exit status, exit
 * code and standard error text. One test holds a first copy at its language question, which proves
 * it has the lock, and then starts further copies over the same installation. The other points the
 * program at a manifest path with no file behind it. In both, a QProcess goes through prepare()
 * before start(), so that it runs against the temporary installation.
 */
#include "testsupport/ProgramInstallation.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testsupport::ProgramInstallation;

// Starts the real program binary over a temporary installation.
class ProgramProcessTest : public ::testing::Test {
protected:
    ProgramInstallation installation{QStringLiteral(UPLOADER_BINARY)};
};

// The warning comes in the system's language: the stored one is not read before it.
TEST_F(ProgramProcessTest, SecondCopyShowsTheAlreadyRunningWarningAndExitsWithTheFailureCode) {
    QProcess first;
    installation.prepare(first);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    // The first run's language question comes after the lock is taken.
    QByteArray firstErrors;
    ASSERT_TRUE(ProgramInstallation::waitForError(first, QStringLiteral("Select language"), firstErrors))
        << firstErrors.toStdString();

    struct SystemLanguage {
        ProgramInstallation::Environment environment;
        QString warning;
    };
    const SystemLanguage languages[] = {
        {{}, QStringLiteral("Havelmoor Zeredira is already running.")},
        {{{QStringLiteral("LC_ALL"), QStringLiteral("fi_FI.UTF-8")}},
         QStringLiteral("Havelmoor Zeredira on jo käynnissä.")},
        {{{QStringLiteral("LC_ALL"), QStringLiteral("sv_SE.UTF-8")}},
         QStringLiteral("Havelmoor Zeredira körs redan.")},
    };
    for (const SystemLanguage& language : languages) {
        SCOPED_TRACE(language.warning.toStdString());
        QProcess second;
        installation.prepare(second, language.environment);
        second.start();
        // The wait is an assertion because the output and exit code below mean something only for
        // a process that has ended.
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString errors = QString::fromUtf8(second.readAllStandardError());

        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 255);
        EXPECT_TRUE(errors.contains(language.warning)) << errors.toStdString();
        // The refused copy must leave the first one running. This also shows that the next
        // language in the loop still meets a held lock.
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    // A terminate signal ends the first copy: an ordinary shutdown.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramProcessTest, MissingManifestEndsBeforeAnyWindowWithTheFailureCode) {
    QProcess program;
    installation.prepare(program, {{QStringLiteral("ZEREDIRA_MANIFEST"),
                                    installation.filePath(QStringLiteral("absent.ini"))}});
    program.start();
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());

    EXPECT_EQ(program.exitCode(), 255);
    EXPECT_TRUE(errors.contains(QStringLiteral("System register not found"))) << errors.toStdString();
}

} // namespace
