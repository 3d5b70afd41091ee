#pragma once

// Runs one test of the current test program in a child process with extra environment
// variables, for cases that need a fresh process (the time zone from TZ, exit-time clean-up).
// On Linux by posix_spawn of /proc/self/exe (ChildProcessPosix.cpp), on Windows by QProcess of
// the program's own file (ChildProcessWindows.cpp).

#include "testsupport/EnvScope.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ChildVariables = std::vector<std::pair<std::string, std::string>>;

// Returns the child's exit status, or -1 when it could not run, did not exit normally or ran no
// test to its end. The test named by filter is normally DISABLED_ so that only the child runs it;
// the child runs it whatever part of the suite the parent runs.
int runTestInChild(const std::string& filter, const ChildVariables& env);

// GoogleTest's death tests make their files in the temporary folder through the C library's
// 8-bit names, on Windows the ANSI code page: for this scope TEMP and TMP name the folder in its
// short form, which the code page holds. On Linux it changes nothing.
class DeathTestTempFolder {
public:
    DeathTestTempFolder();
    ~DeathTestTempFolder();
    DeathTestTempFolder(const DeathTestTempFolder&) = delete;
    DeathTestTempFolder& operator=(const DeathTestTempFolder&) = delete;

private:
    std::vector<std::unique_ptr<EnvScope>> variables_;
};

} // namespace testsupport
