#include "platform/vcl/Thread.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/UiThread.h"

namespace vcl {

Thread::Thread() = default;

Thread::~Thread() {
    terminate();
    waitFor();
}

void Thread::start() {
    if (started_.exchange(true))
        return;
    const bool selfFreeing = freeOnTerminate_;
    std::thread worker([this] { run(); });
    // A self-freeing worker may be gone as soon as it runs: touch nothing of it afterwards.
    if (selfFreeing)
        worker.detach();
    else
        thread_ = std::move(worker);
}

void Thread::run() {
    if (state_ == Idle)
        state_ = Running;
    try {
        Execute();
        if (state_ == Running)
            state_ = Done;
    } catch (...) {
        errorMessage_ = describeException(std::current_exception());
        state_ = Failed;
    }
    const bool freeSelf = freeOnTerminate_;
    signalSynchronizeWaiters([this] { finished_ = true; });
    if (freeSelf)
        delete this;
}

bool Thread::finished() const {
    bool result = false;
    signalSynchronizeWaiters([&] { result = finished_; });
    return result;
}

void Thread::waitFor() {
    if (!started_)
        return;
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
        return;
    if (!freeOnTerminate_)
        waitRunningSynchronizeCalls([this] { return finished_; });
    if (thread_.joinable())
        thread_.join();
}

QString Thread::errorMessage() const {
    // Written by the worker before finished_ is set; read after the final state is seen.
    return finished() ? errorMessage_ : QString();
}

void Thread::synchronize(const std::function<void()>& fn) {
    runOnUiThread(fn);
}

} // namespace vcl
