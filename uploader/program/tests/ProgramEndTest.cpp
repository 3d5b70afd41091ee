// The real program binary, driven from inside its process by the test UI script, ends on a
// termination request whatever it has open, and a new start then runs.
#include "testsupport/ProgramInstallation.h"
#include "testsupport/SimulatedRecorders.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testsupport::ProgramInstallation;

// Long enough for any orderly end on a loaded machine; it only matters when the program hangs.
constexpr int exitWaitMs = 120000;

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

// Logged out with two recorders, loading opens the multi-device set-up, which reads both and
// refuses to close until its reader has ended; one recorder never answers the settings request,
// so the reader waits in the driver. Asked to end, the program ends all the same.
TEST_F(ProgramEnd, EndsWhenAskedWhileAWindowWaitsForARecorder) {
    hw2.addRecorder("HW00000000C1", {1001});
    hw2sim::Faults stalled;
    stalled.stallOn = 0x68; // the settings request
    hw2.addRecorder("HW00000000C2", {1001})->setFaults(stalled);

    const QString toTheWaitingWindow =
        QStringLiteral("FormLogin/ButtonCancel;FormMain/ButtonSearchDevice;FormMain/ButtonUploadDevice");
    struct Request {
        const char* name;
        int signal; // 0: the session ends instead
    };
    for (const Request request :
         {Request{"SIGTERM", SIGTERM}, Request{"SIGINT", SIGINT}, Request{"the session's end", 0}}) {
        SCOPED_TRACE(request.name);
        QProcess program;
        start(program, request.signal ? toTheWaitingWindow
                                      : toTheWaitingWindow + QStringLiteral(";quit:FormMultiLoadOffline"));
        QByteArray seen;
        ASSERT_TRUE(waitForWindow(program, QStringLiteral("FormMultiLoadOffline"), seen))
            << seen.toStdString();

        if (request.signal)
            ::kill(program.processId(), request.signal);
        ASSERT_TRUE(program.waitForFinished(exitWaitMs)) << "still running";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        expectANewStartRuns();
    }
}

} // namespace
