#pragma once

// Runs one test of the current test program in a child process with extra environment
// variables, for cases that need a fresh process (the time zone from TZ, exit-time clean-up).
// On Linux by posix_spawn of /proc/self/exe (ChildProcessPosix.cpp), on Windows by QProcess of
// the program's own file (ChildProcessWindows.cpp).

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ChildVariables = std::vector<std::pair<std::string, std::string>>;

// Returns the child's exit status, or -1 when it could not run, did not exit normally or ran no
// test to its end. The test named by filter is normally DISABLED_ so that only the child runs it;
// the child runs it whatever part of the suite the parent runs.
int runTestInChild(const std::string& filter, const ChildVariables& env);

} // namespace testsupport
