/*
 * Holds calls queued on one thread until the main thread runs them. One mutex guards the queue and
 * the shutdown flag; queuing a call wakes a thread blocked in waitForCalls, and runPendingCalls
 * then takes the whole queue at once. Nothing clears the flag again, so a host that was shut down
 * stays so.
 */
#include "platform/pluginkit/BrowserHost.h"

namespace pluginkit {

BrowserHost::BrowserHost(std::string origin) : origin_(std::move(origin)) {}

std::string BrowserHost::getPageOrigin() const {
    return origin_;
}

bool BrowserHost::ScheduleOnMainThread(std::function<void()> call) {
    {
        const std::lock_guard lock(mutex_);
        if (shutDown_)
            return false;
        calls_.push_back(std::move(call));
    }
    // The lock has ended here, so an onCallQueued override may call back into the host without
    // deadlock.
    queued_.notify_all();
    onCallQueued();
    return true;
}

bool BrowserHost::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

std::size_t BrowserHost::runPendingCalls() {
    std::deque<std::function<void()>> due;
    {
        const std::lock_guard lock(mutex_);
        if (shutDown_)
            return 0;
        // Swapping the queue out lets the calls run without the mutex; a call that queues another
        // leaves it for the next run.
        due.swap(calls_);
    }
    for (auto& call : due) {
        // A page function that fails must not take the other answers with it.
        try {
            call();
        } catch (...) {
        }
    }
    return due.size();
}

bool BrowserHost::waitForCalls(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    queued_.wait_for(lock, timeout, [this] { return shutDown_ || !calls_.empty(); });
    return !calls_.empty();
}

void BrowserHost::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        shutDown_ = true;
        dropped.swap(calls_);
    }
    queued_.notify_all();
}

bool BrowserHost::isShutDown() const {
    const std::lock_guard lock(mutex_);
    return shutDown_;
}

void BrowserHost::freeRetainedObjects() {
    // Declared before the lock and so destroyed after it: whatever the calls captured is released
    // with the mutex free.
    std::deque<std::function<void()>> dropped;
    const std::lock_guard lock(mutex_);
    dropped.swap(calls_);
}

} // namespace pluginkit
