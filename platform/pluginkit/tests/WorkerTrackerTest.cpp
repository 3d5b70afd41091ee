/*
 * Exercises the tracker with workers that are held back, refused or end by an exception, and uses
 * atomic counters to see which of them ran.
 */
#include "platform/pluginkit/WorkerTracker.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pluginkit;

TEST(WorkerTracker, WaitReturnsOnlyAfterEveryWorkerEnded) {
    WorkerTracker tracker;
    std::atomic<int> ended{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 8; ++i) {
        tracker.start([&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        });
    }
    // All 8 workers loop until release is set, so none can have ended yet.
    EXPECT_EQ(tracker.running(), 8u);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    tracker.waitForAll();
    // Each worker adds to the count before its entry is marked finished, so the count is complete
    // once the wait returns.
    EXPECT_EQ(ended, 8);
    EXPECT_EQ(tracker.running(), 0u);
    releaser.join();
}

TEST(WorkerTracker, RefusesWorkWhileNotAccepting) {
    WorkerTracker tracker;
    std::atomic<int> ran{0};
    tracker.setAccepting(false);
    // The refusal reaches the caller of start and the work never runs, which is why ran ends at 1
    // and not 2.
    EXPECT_THROW(tracker.start([&] { ++ran; }), std::runtime_error);
    tracker.setAccepting(true);
    tracker.start([&] { ++ran; });
    tracker.waitForAll();
    EXPECT_EQ(ran, 1);
}

TEST(WorkerTracker, AnEscapingExceptionEndsOnlyItsWorker) {
    WorkerTracker tracker;
    std::atomic<int> ran{0};
    tracker.start([&] {
        ++ran;
        throw std::runtime_error("lost");
    });
    tracker.start([&] { ++ran; });
    tracker.waitForAll();
    // The first worker counts before it throws, and its failure does not stop the second.
    EXPECT_EQ(ran, 2);
    // Finished workers are reaped as new ones start, so the tracker does not grow.
    for (int i = 0; i < 100; ++i)
        tracker.start([] {});
    tracker.waitForAll();
    EXPECT_EQ(tracker.running(), 0u);
}
