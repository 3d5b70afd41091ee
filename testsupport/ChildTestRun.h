#pragma once

#include "testsupport/TemporaryFolder.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// What a child process needs to run tests of this test program again: the arguments and the
// parent's environment without the variables that pick a part of the suite (CTest's shards) or
// name its report, plus the variables given. The child writes a report of its own, from which the
// parent learns whether it ran a test at all: a filter that the child's selection leaves empty
// would otherwise pass. Everything is made here, before the child starts, so that only exec is
// left to do in it.
class ChildTestRun {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // `filter` names the tests, disabled ones included.
    ChildTestRun(const std::string& filter, const Variables& variables);
    ChildTestRun(const ChildTestRun&) = delete;
    ChildTestRun& operator=(const ChildTestRun&) = delete;

    // Null-terminated, for execve and posix_spawn: the program is /proc/self/exe.
    char* const* arguments() const { return arguments_.data(); }
    char* const* environment() const { return environment_.data(); }

    // After the child ended: the tests its report shows as run to their end (not skipped).
    int testsCompleted() const;

private:
    TemporaryFolder folder_;
    std::string reportPath_;
    std::vector<std::string> argumentTexts_;
    std::vector<std::string> environmentTexts_;
    std::vector<char*> arguments_;
    std::vector<char*> environment_;
};

} // namespace testsupport
