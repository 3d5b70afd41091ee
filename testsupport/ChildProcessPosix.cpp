/*
 * Runs one test in a spawned copy of this program and waits for it.
 */
#include "testsupport/ChildProcess.h"
#include "testsupport/ChildTestRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

DeathTestTempFolder::DeathTestTempFolder() = default;
DeathTestTempFolder::~DeathTestTempFolder() = default;

int runTestInChild(const std::string& filter, const ChildVariables& env) {
    const ChildTestRun run(filter, env);
    pid_t pid = 0;
    if (posix_spawn(&pid, run.arguments()[0], nullptr, nullptr, run.arguments(), run.environment()) != 0)
        return -1;
    int status = 0;
    // The report is read only after waitpid, when the child has finished writing it. Without the
    // count, a filter that matched nothing would exit with 0 and pass.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || run.testsCompleted() == 0)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
