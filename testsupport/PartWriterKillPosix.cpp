/*
 * Forks a writer that puts 4 MiB through an AtomicFileWriter, reports over a pipe and pauses, so
 * that SIGKILL ends it without running the writer's destructor.
 */
#include "files/AtomicFileWriter.h"
#include "testsupport/AbandonedParts.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

void killWhileWriting(const QString& path) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        AtomicFileWriter file(path);
        file.write(std::string(4 << 20, ';'));
        const char written = 1;
        if (file.isOpen() && ::write(ready[1], &written, 1) == 1)
            ::pause();
        ::_exit(1);
    }
    ::close(ready[1]);
    char written = 0;
    // The parent has closed its own write end, so a child that exits without reporting gives end
    // of file here, not an endless wait.
    EXPECT_EQ(::read(ready[0], &written, 1), 1) << "the writer could not open " << path.toStdString();
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace testsupport
