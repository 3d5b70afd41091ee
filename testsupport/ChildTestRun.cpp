/*
 * Prepares the argument and environment arrays for a child run of this program. The strings are
 * collected first and the pointer arrays are made from them last, because the pointers refer to
 * the strings' own memory.
 */
#include "testsupport/ChildTestRun.h"

#include "testsupport/ChildTestReport.h"

#include <string_view>

extern char** environ;

namespace testsupport {
namespace {

bool setHere(std::string_view entry, const ChildTestRun::Variables& variables) {
    for (const auto& [name, value] : variables) {
        // With the equals sign, a given TZ replaces TZ=UTC but leaves TZDIR alone.
        if (entry.starts_with(name + "="))
            return true;
    }
    return false;
}

// The result is valid only while texts is neither changed nor destroyed.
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
    argumentTexts_ = {"/proc/self/exe", alsoRunDisabledArgument, filterArgument(filter),
                      reportArgument(reportPath_)};
    for (char** entry = environ; *entry; ++entry) {
        // Entries given by the caller are left out here, so that no name appears twice in the
        // child's environment.
        if (!choosesParentsRun(*entry) && !setHere(*entry, variables))
            environmentTexts_.emplace_back(*entry);
    }
    for (const auto& [name, value] : variables)
        environmentTexts_.push_back(name + "=" + value);
    arguments_ = pointersTo(argumentTexts_);
    environment_ = pointersTo(environmentTexts_);
}

int ChildTestRun::testsCompleted() const {
    return testsCompletedIn(reportPath_);
}

} // namespace testsupport
