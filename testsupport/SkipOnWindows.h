#pragma once

#include <gtest/gtest.h>

// Ends a test whose subject Windows does not have (POSIX permissions, fork, the process time zone
// from TZ, a Linux-only tool), naming it: the run lists the test as skipped with that reason,
// never as passed. On Linux it does nothing.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "does not apply on Windows: " << reason
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
