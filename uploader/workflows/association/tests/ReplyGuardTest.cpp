/*
 * Checks that a step bound through a guard runs only if the guard still exists and has not been
 * reset since the binding, and that the continuation keeps the call's storage alive in either
 * case.
 */
#include "workflows/association/ReplyGuard.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyGuard, StepsRunUntilTheGuardIsResetOrGone) {
    const struct {
        const char* name;
        bool reset;
        bool destroyed;
        bool runs;
    } cases[] = {
        {"guard untouched", false, false, true},
        {"window closed", true, false, false},
        {"window destroyed", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto guard = std::make_unique<ReplyGuard>();
        auto storage = std::make_shared<int>(0);
        std::weak_ptr<int> watch = storage;
        std::function<void()> continuation = guard->bind(storage, [](int& answer) { answer = 42; });
        // From here the continuation alone can keep the storage alive, which `watch` observes
        // without adding an owner.
        storage.reset();
        if (c.reset)
            guard->reset();
        if (c.destroyed)
            guard.reset();
        ASSERT_FALSE(watch.expired()) << "the call's storage lives as long as its continuation";
        continuation();
        EXPECT_EQ(*watch.lock() == 42, c.runs);
        // Dropping the continuation must free the storage even while the guard still exists.
        continuation = nullptr;
        EXPECT_TRUE(watch.expired());
    }
}

// A reset cancels what was bound before it and leaves the guard usable for later steps.
TEST(ReplyGuard, StepsBoundAfterAResetRun) {
    ReplyGuard guard;
    guard.reset();
    bool ran = false;
    guard.bind(std::make_shared<int>(0), [&](int&) { ran = true; })();
    EXPECT_TRUE(ran);
}

} // namespace
