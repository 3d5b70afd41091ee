#pragma once

// Runs one test of the current test program in a child process with extra environment
// variables, for cases that need a fresh process (the time zone from TZ, exit-time clean-up).

#include "testsupport/ChildTestRun.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Returns the child's exit status, or -1 when it could not run, did not exit normally or ran no
// test to its end. The test named by filter is normally DISABLED_ so that only the child runs it;
// the child runs it whatever part of the suite the parent runs.
inline int runTestInChild(const std::string& filter, const ChildTestRun::Variables& env) {
    const ChildTestRun run(filter, env);
    pid_t pid = 0;
    if (posix_spawn(&pid, run.arguments()[0], nullptr, nullptr, run.arguments(), run.environment()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || run.testsCompleted() == 0)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
