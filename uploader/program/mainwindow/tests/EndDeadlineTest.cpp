#include "program/mainwindow/EndDeadline.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

// An end that does not come in time is forced: the process exits with the forced code and says why.
// A child whose deadline never forces the end gives up after a bound far beyond the deadline, with
// another code, so that the test fails within seconds instead of hanging.
TEST(EndDeadlineDeathTest, AnEndThatHangsIsForcedWhenTheTimeRunsOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int neverForced = EndDeadline::forcedExitCode + 1;
    EXPECT_EXIT(
        {
            EndDeadline deadline(20ms);
            deadline.start();
            std::this_thread::sleep_for(20s);
            std::_Exit(neverForced);
        },
        testing::ExitedWithCode(EndDeadline::forcedExitCode), "did not end in time");
}

// An orderly end stops the watch at once, long before its time.
TEST(EndDeadline, AnOrderlyEndStopsTheWatch) {
    EndDeadline unstarted(1h);
    EXPECT_FALSE(unstarted.started());
    {
        EndDeadline deadline(24h);
        deadline.start();
        deadline.start();
        EXPECT_TRUE(deadline.started());
    }
}
