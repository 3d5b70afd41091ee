#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// A point where another thread (a worker, a fake recorder call) waits until the test opens it.
// The test sees when the thread has arrived; the wait ends by itself only at the limit, which a
// test that is not broken never reaches, and then says so.
class Gate {
public:
    // On the waiting thread: arrives and waits until opened; false when the limit ended the wait.
    bool pass(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [this] { return open_; });
    }

    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    bool arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

} // namespace testsupport
