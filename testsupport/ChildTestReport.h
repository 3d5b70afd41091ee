#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The parts of a child run of tests that do not depend on the system.

// Whether an environment entry ("NAME=value") is one by which the parent's runner chose its own
// part of the suite (CTest's shards) or named its report: a child is started without those.
bool choosesParentsRun(std::string_view entry);

// The GoogleTest options that make a child run the tests `filter` names, disabled ones included,
// and write its report to reportPath.
std::string filterArgument(const std::string& filter);
std::string reportArgument(const std::string& reportPath);
inline constexpr const char* alsoRunDisabledArgument = "--gtest_also_run_disabled_tests";

// The tests a child's JSON report (its file, or its text) shows as run to their end (not skipped).
int testsCompletedIn(const std::string& reportPath);
int testsCompletedInReport(std::string_view report);

} // namespace testsupport
