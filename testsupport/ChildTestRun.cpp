#include "testsupport/ChildTestRun.h"

#include <fstream>
#include <iterator>
#include <string_view>

extern char** environ;

namespace testsupport {
namespace {

// The variables by which the parent's runner chose its own part of the suite and its report.
bool choosesParentsRun(std::string_view entry) {
    for (std::string_view name :
         {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="}) {
        if (entry.starts_with(name))
            return true;
    }
    return false;
}

bool setHere(std::string_view entry, const ChildTestRun::Variables& variables) {
    for (const auto& [name, value] : variables) {
        if (entry.starts_with(name + "="))
            return true;
    }
    return false;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildTestRun::ChildTestRun(const std::string& filter, const Variables& variables)
    : reportPath_(folder_.path() + "/report.json") {
    argumentTexts_ = {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter,
                      "--gtest_output=json:" + reportPath_};
    for (char** entry = environ; *entry; ++entry) {
        if (!choosesParentsRun(*entry) && !setHere(*entry, variables))
            environmentTexts_.emplace_back(*entry);
    }
    for (const auto& [name, value] : variables)
        environmentTexts_.push_back(name + "=" + value);
    arguments_ = pointersTo(argumentTexts_);
    environment_ = pointersTo(environmentTexts_);
}

int ChildTestRun::testsCompleted() const {
    std::ifstream file(reportPath_);
    const std::string report{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    constexpr std::string_view completed = R"("result": "COMPLETED")";
    int count = 0;
    for (auto at = report.find(completed); at != std::string::npos; at = report.find(completed, at + 1))
        ++count;
    return count;
}

} // namespace testsupport
