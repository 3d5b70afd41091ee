// The real program binary, driven from inside its process by the test UI script, ends on a
// termination request whatever it has open: in order (exit code 0, the options database closed
// and the single-instance lock released by the program itself) while its workers can stop, by
// force at the deadline when the shutdown hangs; a new start then runs.
#include "program/mainwindow/EndDeadline.h"
#include "shell/options/DBApi.h"
#include "testsupport/ProgramInstallation.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::ProgramInstallation;

// Long enough for any orderly end on a loaded machine; it only matters when the program hangs.
constexpr int exitWaitMs = 120000;
// The forced end comes a few seconds after the request; a program still running after this
// never forces its end.
constexpr int forcedExitWaitMs = 60000;

const char forcedEndWarning[] = "did not end in time";

struct Request {
    const char* name;
    int signal; // 0: the session ends instead
};

class ProgramEnd : public ::testing::Test {
protected:
    void start(QProcess& program, const QString& steps) {
        installation.prepare(program, ProgramInstallation::uiScript(steps));
        program.start();
        ASSERT_TRUE(program.waitForStarted());
    }

    // Reads the program's standard error until the script reports the window shown.
    bool waitForWindow(QProcess& program, const QString& windowName, QByteArray& seen) {
        return ProgramInstallation::waitForError(program, ProgramInstallation::shownLine(windowName), seen);
    }

    // Logged out, loading opens the multi-device set-up, which reads the recorders; the request
    // comes once it is shown. Returns the program's standard error after its end.
    QByteArray endWhileLoading(QProcess& program, const Request& request) {
        const QString toTheLoadWindow =
            QStringLiteral("FormLogin/ButtonCancel;FormMain/ButtonSearchDevice;FormMain/ButtonUploadDevice");
        start(program, request.signal ? toTheLoadWindow
                                      : toTheLoadWindow + QStringLiteral(";quit:FormMultiLoadOffline"));
        QByteArray seen;
        EXPECT_TRUE(waitForWindow(program, QStringLiteral("FormMultiLoadOffline"), seen))
            << seen.toStdString();
        if (request.signal)
            ::kill(program.processId(), request.signal);
        EXPECT_TRUE(program.waitForFinished(exitWaitMs)) << "still running";
        return seen + program.readAllStandardError();
    }

    // The files the program still had open after its own shutdown, as the script reports them.
    static std::optional<QStringList> openAtTheEnd(const QByteArray& errors) {
        const QString text = QString::fromUtf8(errors);
        const qsizetype at = text.indexOf(ProgramInstallation::openAtTheEndLine());
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + ProgramInstallation::openAtTheEndLine().size();
        return text.mid(from, text.indexOf(u'\n', from) - from).split(u';', Qt::SkipEmptyParts);
    }

    // The program ended in order: 0, no forced end, and after its own shutdown neither the options
    // database nor the single-instance lock was still open.
    static void expectOrderlyEnd(const QProcess& program, const QByteArray& errors,
                                 const ProgramInstallation& where) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains(forcedEndWarning)) << errors.toStdString();
        const std::optional<QStringList> open = openAtTheEnd(errors);
        ASSERT_TRUE(open) << "no orderly shutdown: " << errors.toStdString();
        EXPECT_FALSE(open->contains(where.database())) << "the options database is still open";
        EXPECT_FALSE(open->contains(where.filePath(QStringLiteral("Data/uploader.lock"))))
            << "the single-instance lock is still held";
    }

    // A new start gets past the single-instance lock to its main window, and ends on a signal.
    void expectANewStartRuns() {
        QProcess next;
        start(next, {});
        QByteArray seen;
        EXPECT_TRUE(waitForWindow(next, QStringLiteral("FormMain"), seen)) << seen.toStdString();
        EXPECT_FALSE(seen.contains("is already running"));
        next.terminate();
        EXPECT_TRUE(next.waitForFinished(exitWaitMs));
    }

    ProgramInstallation installation{QStringLiteral(UPLOADER_BINARY)};
    SimulatedHw2Recorders hw2;
};

// Every way to end while a window reads the recorders ends in order: only the orderly end
// returns 0 and runs the shutdown after which the script reports the open files; the forced end
// exits with its own code and warns.
TEST_F(ProgramEnd, EndsInOrderWhenAskedWhileAWindowReadsTheRecorders) {
    hw2.addRecorder("HW00000000C1", {1001});
    hw2.addRecorder("HW00000000C2", {1001});

    for (const Request request : {Request{"SIGTERM", SIGTERM}, Request{"SIGINT", SIGINT},
                                  Request{"SIGHUP", SIGHUP}, Request{"the session's end", 0}}) {
        SCOPED_TRACE(request.name);
        QProcess program;
        const QByteArray errors = endWhileLoading(program, request);

        expectOrderlyEnd(program, errors, installation);
        expectANewStartRuns();
    }
}

// Three recorders, the first one's list endless and slow: the configuration window's reading pass
// is held in the driver for it, longer than the test waits for the end, when the request comes.
// The pass reads no other recorder after the request, and the program ends in order without
// waiting for the driver. The time from the signal to the end is printed, not asserted.
TEST_F(ProgramEnd, EndsAConfigurationPassHeldByASlowRecorderWithoutReadingTheOthers) {
    auto slow = hw2.addRecorder("HW00000000A1", {1001});
    auto second = hw2.addRecorder("HW00000000B2", {1001});
    auto third = hw2.addRecorder("HW00000000C3", {1001});
    holdInItsList(*slow);

    QProcess program;
    start(program, QStringLiteral("FormLogin/ButtonCancel;FormMain/ButtonConfigDevice"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return hasReceived(*slow, hw2command::listNext); }));
    const std::size_t secondPackets = second->received().size();
    const std::size_t thirdPackets = third->received().size();
    QElapsedTimer sinceTheSignal;
    sinceTheSignal.start();
    ::kill(program.processId(), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(exitWaitMs)) << "still running";
    const qint64 endMs = sinceTheSignal.elapsed();
    const QByteArray errors = program.readAllStandardError();

    expectOrderlyEnd(program, errors, installation);
    EXPECT_EQ(second->received().size(), secondPackets) << "the pass went on to the second recorder";
    EXPECT_EQ(third->received().size(), thirdPackets) << "the pass went on to the third recorder";
    // The worker left in the driver may still reach them: the process ends without destroying them.
    EXPECT_FALSE(errors.contains(ProgramInstallation::staticObjectsDestroyedLine().toUtf8()))
        << errors.toStdString();
    std::printf("configuration pass: the program ended %lld ms after the signal\n",
                static_cast<long long>(endMs));
}

// The stored value of an option, -1 when there is none.
int storedOption(const QString& database, const QString& key) {
    DBApi options;
    options.open(database);
    const int value = options.getInt(key, -1);
    options.close();
    return value;
}

// A first start asks the language, then the measurement units, before any window exists; a
// termination signal while either box is open ends the program in order, and the question it did
// not answer is stored as unanswered, to be asked again.
TEST_F(ProgramEnd, EndsInOrderWhenSignalledAtAFirstStartQuestion) {
    struct Question {
        const char* name;
        bool languageStored;
        const char* boxText;
        const char* option;
    };
    const Question questions[] = {
        {"language", false, "Select language", "ApplicationLanguage"},
        {"units", true, "[Measurement units] Select measurement units to be used.", "MeasurementUnits"},
    };
    const QString language = QStringLiteral("ApplicationLanguage");
    for (const Question& question : questions) {
        SCOPED_TRACE(question.name);
        ProgramInstallation firstStart{QStringLiteral(UPLOADER_BINARY)};
        if (question.languageStored) {
            DBApi options;
            options.open(firstStart.database());
            options.setInt(language, 1);
            options.close();
        }
        QProcess program;
        // The boxes are reported, not answered: the question stays open.
        firstStart.prepare(program, {{QStringLiteral("ZEREDIRA_UI_SCRIPT_BOXES"), QString()}});
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        QByteArray errors;
        ASSERT_TRUE(ProgramInstallation::waitForError(program, QString::fromLatin1(question.boxText), errors))
            << errors.toStdString();
        ::kill(program.processId(), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(exitWaitMs)) << "still running";
        errors += program.readAllStandardError();

        expectOrderlyEnd(program, errors, firstStart);
        // No worker ran: the process ends as any does.
        EXPECT_TRUE(errors.contains(ProgramInstallation::staticObjectsDestroyedLine().toUtf8()))
            << errors.toStdString();
        EXPECT_EQ(storedOption(firstStart.database(), QString::fromLatin1(question.option)), -1);
        EXPECT_EQ(storedOption(firstStart.database(), language), question.languageStored ? 1 : -1);
    }
}

// The shutdown after the loop hangs (the script makes it wait without end): the deadline ends
// the process, and the lock goes with it.
TEST_F(ProgramEnd, EndsByForceWhenTheShutdownHangs) {
    QProcess program;
    start(program, QStringLiteral("hang-at-end;FormLogin/ButtonCancel"));
    QByteArray errors;
    ASSERT_TRUE(waitForWindow(program, QStringLiteral("FormMain"), errors)) << errors.toStdString();
    ASSERT_TRUE(
        ProgramInstallation::waitForError(program, QStringLiteral("took FormLogin/ButtonCancel"), errors));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(forcedExitWaitMs)) << "still running";
    errors += program.readAllStandardError();

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), EndDeadline::forcedExitCode) << errors.toStdString();
    EXPECT_TRUE(errors.contains(forcedEndWarning)) << errors.toStdString();
    EXPECT_FALSE(openAtTheEnd(errors)) << errors.toStdString();
    expectANewStartRuns();
}

// Qt posts a quit when the last event-loop lock goes; that is no request to end: the program
// takes the next step of the script and ends only on the signal.
TEST_F(ProgramEnd, RunsOnWhenTheLastEventLoopLockGoes) {
    QProcess program;
    start(program,
          QStringLiteral("FormLogin/ButtonCancel;release-event-loop-lock;FormMain/ButtonSearchDevice"));
    QByteArray errors;
    EXPECT_TRUE(ProgramInstallation::waitForError(program, QStringLiteral("took FormMain/ButtonSearchDevice"),
                                                  errors))
        << "ended by itself: " << errors.toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(exitWaitMs)) << "still running";
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
