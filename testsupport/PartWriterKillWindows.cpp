#include "files/AtomicFileWriter.h"
#include "testsupport/AbandonedParts.h"
#include "testsupport/ChildProgramWindows.h"
#include "testsupport/ChildTestReport.h"

#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

// Windows has no fork: the writer is this test program again, running only the disabled test
// below, which says when its part is written and then waits to be ended by TerminateProcess.

namespace {

constexpr const char* targetVariable = "ZEREDIRA_KILLED_WRITER_TARGET";
constexpr const char* writtenLine = "part written";

} // namespace

TEST(KilledWriter, DISABLED_WritesAndWaitsToBeKilled) {
    const QString target = qEnvironmentVariable(targetVariable);
    ASSERT_FALSE(target.isEmpty());
    AtomicFileWriter file(target);
    file.write(std::string(4 << 20, ';'));
    ASSERT_TRUE(file.isOpen());
    std::printf("%s\n", writtenLine);
    std::fflush(stdout);
    ::Sleep(INFINITE);
}

namespace testsupport {

void killWhileWriting(const QString& path) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.setProcessEnvironment(childEnvironment({{targetVariable, path.toStdString()}}));
    writer.start(thisTestProgram(),
                 {QString::fromLatin1(alsoRunDisabledArgument),
                  QString::fromStdString(filterArgument("KilledWriter.DISABLED_WritesAndWaitsToBeKilled"))});
    ASSERT_TRUE(writer.waitForStarted(-1)) << writer.errorString().toStdString();
    QByteArray said;
    while (!said.contains(writtenLine) && writer.state() == QProcess::Running && writer.waitForReadyRead(-1))
        said += writer.readAllStandardOutput();
    EXPECT_TRUE(said.contains(writtenLine))
        << "the writer could not open " << path.toStdString() << ": " << said.toStdString();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(-1));
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
}

} // namespace testsupport
