/*
 * Builds the GoogleTest options for a child run and counts the completed tests in the report it
 * writes. Plain text search does the counting, so no JSON parser is needed.
 */
#include "testsupport/ChildTestReport.h"

#include <fstream>
#include <iterator>

namespace testsupport {

bool choosesParentsRun(std::string_view entry) {
    for (std::string_view name :
         {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="}) {
        // The names end in an equals sign, so a longer variable name with the same beginning is
        // kept.
        if (entry.starts_with(name))
            return true;
    }
    return false;
}

std::string filterArgument(const std::string& filter) {
    return "--gtest_filter=" + filter;
}

std::string reportArgument(const std::string& reportPath) {
    return "--gtest_output=json:" + reportPath;
}

int testsCompletedIn(const std::string& reportPath) {
    std::ifstream file(reportPath);
    // A file that cannot be opened reads as empty text and counts 0.
    const std::string report{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return testsCompletedInReport(report);
}

int testsCompletedInReport(std::string_view report) {
    constexpr std::string_view completed = R"("result": "COMPLETED")";
    int count = 0;
    for (auto at = report.find(completed); at != std::string::npos; at = report.find(completed, at + 1))
        ++count;
    return count;
}

} // namespace testsupport
