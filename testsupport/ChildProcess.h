#pragma once

// Runs one test of the current test program in a child process with extra environment
// variables, for cases that need a fresh process (the time zone from TZ, exit-time clean-up).

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// Returns the child's exit status, or -1 when it could not run or did not exit normally.
// The test named by filter is normally DISABLED_ so that only the child runs it.
inline int runTestInChild(const std::string& filter,
                          const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The child runs the one test it is named, whatever part of the suite the parent runs.
        bool dropped =
            entry.rfind("GTEST_TOTAL_SHARDS=", 0) == 0 || entry.rfind("GTEST_SHARD_INDEX=", 0) == 0;
        for (const auto& [name, value] : env)
            dropped = dropped || entry.rfind(name + "=", 0) == 0;
        if (!dropped)
            entries.push_back(entry);
    }
    for (const auto& [name, value] : env)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string exe = "/proc/self/exe";
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    std::string filterArg = "--gtest_filter=" + filter;
    std::vector<char*> argv{exe.data(), alsoDisabled.data(), filterArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
