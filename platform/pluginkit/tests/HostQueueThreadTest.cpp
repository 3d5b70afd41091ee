/*
 * Stresses the host's queue with 32 workers that each queue one answer while the test's thread
 * drains it. Each worker has its own page function and passes its own index, so a lost, doubled or
 * misrouted answer shows in that function's record.
 */
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/WorkerTracker.h"
#include "platform/pluginkit/testing/RecordingFunction.h"

#include <gtest/gtest.h>

using namespace pluginkit;
using pluginkit::testing::RecordingFunction;

TEST(HostQueue, ManyWorkersAnswerOnceEachOnTheMainThread) {
    const auto host = std::make_shared<BrowserHost>("https://page.example");
    constexpr int kWorkers = 32;
    std::vector<std::shared_ptr<RecordingFunction>> callbacks;
    WorkerTracker tracker;
    for (int i = 0; i < kWorkers; ++i) {
        callbacks.push_back(std::make_shared<RecordingFunction>(host));
        tracker.start([callback = callbacks.back(), i] { callback->InvokeAsync("", {i}); });
    }
    std::size_t answered = 0;
    // The deadline turns a lost answer into a failed count instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < kWorkers && std::chrono::steady_clock::now() < deadline) {
        host->waitForCalls(std::chrono::milliseconds(100));
        answered += host->runPendingCalls();
    }
    tracker.waitForAll();
    // No worker is left to queue anything, so this last drain picks up answers that came after the
    // loop gave up.
    answered += host->runPendingCalls();
    EXPECT_EQ(answered, std::size_t(kWorkers));
    for (int i = 0; i < kWorkers; ++i) {
        const auto calls = callbacks[i]->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].onMainThread);
        EXPECT_EQ(calls[0].args, VariantList{i});
    }
}
