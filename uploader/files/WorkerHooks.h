#pragma once

#include <functional>

// What a file worker's run needs of the thread it runs on: the terminate request, and calls run
// on the user-interface thread while the worker waits. The worker threads pass their own; tests
// pass plain functions.
struct WorkerHooks {
    std::function<bool()> terminated;
    std::function<void(const std::function<void()>&)> synchronize;

    bool isTerminated() const { return terminated && terminated(); }
    void runSynchronized(const std::function<void()>& fn) const {
        if (synchronize)
            synchronize(fn);
        else
            fn();
    }
};
