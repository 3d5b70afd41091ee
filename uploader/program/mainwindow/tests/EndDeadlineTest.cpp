#include "program/mainwindow/EndDeadline.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

// An end that does not come in time is forced: the process exits with the forced code and says why.
TEST(EndDeadlineDeathTest, AnEndThatHangsIsForcedWhenTheTimeRunsOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EndDeadline deadline(20ms);
            deadline.start();
            for (;;)
                std::this_thread::sleep_for(1h);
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
