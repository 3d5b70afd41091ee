#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace testsupport {

// Whether a test that cannot run here fails instead of skipping: under CI=true.
inline bool everyTestMustRun() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

} // namespace testsupport

// Ends the calling test when what it needs is missing: a failure under CI=true, else a skip.
#define CANNOT_RUN_HERE(reason)                                                                              \
    do {                                                                                                     \
        if (testsupport::everyTestMustRun())                                                                 \
            FAIL() << "cannot run here: " << reason;                                                         \
        GTEST_SKIP() << reason;                                                                              \
    } while (false)
