/*
 * Follows an answer from InvokeAsync through the host's queue to the page function. Calls wait
 * there until runPendingCalls runs them on the test's own thread, which plays the main thread. A
 * shutdown drops queued calls and refuses later ones, while freeing the retained objects drops
 * only those already queued.
 */
#include "platform/pluginkit/BrowserHost.h"

#include "platform/pluginkit/testing/RecordingFunction.h"

#include <gtest/gtest.h>
#include <thread>

using namespace pluginkit;
using pluginkit::testing::RecordingFunction;

TEST(BrowserHost, AnswersFromAnyThreadRunOnTheMainThread) {
    const auto host = std::make_shared<BrowserHost>("https://page.example");
    const auto callback = std::make_shared<RecordingFunction>(host);

    std::thread worker([callback] { callback->InvokeAsync("", {VariantMap{{"deviceCount", 2}}}); });
    // Joining first gives the zero count below its meaning: the call has certainly been made, yet
    // it has not run.
    worker.join();
    EXPECT_EQ(callback->callCount(), 0u) << "nothing runs before the main thread runs the queue";

    ASSERT_TRUE(host->waitForCalls(std::chrono::seconds(5)));
    EXPECT_EQ(host->runPendingCalls(), 1u);
    const auto calls = callback->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(calls[0].method, "");
    EXPECT_EQ(calls[0].args, (VariantList{VariantMap{{"deviceCount", 2}}}));
    EXPECT_EQ(host->getPageOrigin(), "https://page.example");
}

TEST(BrowserHost, AnswersAreDroppedOnceThePageHasGone) {
    struct Case {
        const char* name;
        bool queuedBeforeShutdown;
        bool hostReleased;
    } cases[] = {
        {"queued, then the page left", true, false},
        {"the page left, then queued", false, false},
        {"the host itself is gone", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = std::make_shared<BrowserHost>("https://page.example");
        const auto callback = std::make_shared<RecordingFunction>(host);
        // The first case makes one call on each side of the shutdown, the other two only the later
        // one; none may arrive.
        if (c.queuedBeforeShutdown)
            callback->InvokeAsync("", {1});
        host->shutdown();
        // The function was given the host as a weak pointer, so this releases the host and the
        // next call finds none.
        if (c.hostReleased)
            host.reset();
        callback->InvokeAsync("", {2});
        if (host) {
            EXPECT_TRUE(host->isShutDown());
            EXPECT_EQ(host->runPendingCalls(), 0u);
        }
        EXPECT_EQ(callback->callCount(), 0u);
    }
}

TEST(BrowserHost, FreeingRetainedObjectsDropsQueuedCallsOnly) {
    const auto host = std::make_shared<BrowserHost>("https://page.example");
    const auto callback = std::make_shared<RecordingFunction>(host);
    callback->InvokeAsync("", {1});
    host->freeRetainedObjects();
    EXPECT_EQ(host->runPendingCalls(), 0u);
    callback->InvokeAsync("", {2});
    // Of the two calls only the second is left, so one runs here and one is recorded.
    EXPECT_EQ(host->runPendingCalls(), 1u);
    EXPECT_EQ(callback->callCount(), 1u);
}
