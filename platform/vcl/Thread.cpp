/*
 * Runs a derived class's Execute() on a std::thread and settles who frees the object afterwards.
 * start() launches run(), which does the work, hands OnTerminate to the user-interface thread and
 * then sets finished_ under the synchronise lock. The owner waits and deletes, keeps the object at
 * the program's end, or lets it go so that the run deletes it. letGo_ is guarded by the same lock,
 * so owner and worker agree on who deletes.
 */
#include "platform/vcl/Thread.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/UiThread.h"

#include <QtGlobal>
#include <vector>

namespace vcl {
namespace {

thread_local Thread* runningWorker = nullptr;

// The objects kept at the program's end: never freed, and still reachable. User-interface thread
// only.
std::vector<Thread*>& keptAtProgramEnd() {
    static auto* workers = new std::vector<Thread*>;
    return *workers;
}

// Workers let go of whose runs have not ended (guarded by the synchronise lock), and their
// threads, never freed (user-interface thread only).
std::atomic<int> runningLetGo{0};
std::vector<std::thread>& threadsLetGo() {
    static auto* threads = new std::vector<std::thread>;
    return *threads;
}

} // namespace

Thread::Thread(AtProgramEnd atProgramEnd) : atProgramEnd_(atProgramEnd) {}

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

bool Thread::terminated() const {
    return terminateRequested_ || (atProgramEnd_ == AtProgramEnd::StopAndLeave && programEndRequested());
}

void Thread::run() {
    runningWorker = this;
    if (state_ == Idle)
        state_ = Running;
    try {
        Execute();
        // Execute() may have set a final state of its own through setState(); Done replaces only
        // Running, so a 4 set there survives.
        if (state_ == Running)
            state_ = Done;
    } catch (...) {
        errorMessage_ = describeException(std::current_exception());
        state_ = Failed;
    }
    // finished_ is still false here, so an owner in waitFor() on the user-interface thread runs
    // this queued call too. A handler that throws turns even Done into Failed.
    if (OnTerminate) {
        try {
            synchronize(OnTerminate);
        } catch (const UiCallDropped&) {
        } catch (...) {
            errorMessage_ = describeException(std::current_exception());
            state_ = Failed;
        }
    }
    bool freeSelf = freeOnTerminate_;
    signalSynchronizeWaiters([&] {
        finished_ = true;
        freeSelf = freeSelf || letGo_;
    });
    if (freeSelf) {
        // Copied because the object is gone after the delete; the count drops only then, so
        // waitForWorkersLetGo() waits out the destructor too.
        const bool wasLetGo = letGo_;
        delete this;
        if (wasLetGo)
            signalSynchronizeWaiters([] { --runningLetGo; });
    }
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
    // Joining at once on the user-interface thread could deadlock with a worker blocked in
    // synchronize(). After finished_ is set, the join covers only the tail of run().
    if (!freeOnTerminate_)
        waitRunningSynchronizeCalls([this] { return finished_; });
    if (thread_.joinable())
        thread_.join();
}

QString Thread::errorMessage() const {
    // Written by the worker before finished_ is set; read after the final state is seen.
    return finished() ? errorMessage_ : QString();
}

bool Thread::keepAtProgramEnd() {
    if (atProgramEnd_ != AtProgramEnd::StopAndLeave || !programEndRequested() || freeOnTerminate_)
        return false;
    bool running = false;
    signalSynchronizeWaiters([&] { running = started_ && !finished_; });
    // A run that has ended is left to the caller to free; a never-started object goes on and is
    // kept, without counting as left running.
    if (started_ && !running)
        return false;
    if (running) {
        leftRunning_ = true;
        if (thread_.joinable())
            thread_.detach();
        qWarning("A worker still waiting on a recorder or the network is left to end with the program.");
    }
    keptAtProgramEnd().push_back(this);
    return true;
}

void Thread::letGo(Thread* worker) {
    bool ended = false;
    // Decided under the lock in which run() sets finished_: either the run has ended and is
    // deleted below, or it will see letGo_ and delete itself.
    signalSynchronizeWaiters([&] {
        ended = worker->finished_ || !worker->started_;
        if (ended)
            return;
        worker->letGo_ = true;
        worker->leftRunning_ = true; // its calls onto the user-interface thread are dropped
        ++runningLetGo;
        threadsLetGo().push_back(std::move(worker->thread_));
    });
    if (ended)
        delete worker;
}

void Thread::waitForWorkersLetGo() {
    waitRunningSynchronizeCalls([] { return runningLetGo == 0; });
    for (std::thread& thread : threadsLetGo())
        thread.join();
    threadsLetGo().clear();
}

bool Thread::workersLeftRunning() {
    if (runningLetGo > 0)
        return true;
    for (const Thread* kept : keptAtProgramEnd()) {
        if (kept->leftRunning_)
            return true;
    }
    return false;
}

void Thread::synchronize(const std::function<void()>& fn) {
    Thread* worker = isUiThread() ? nullptr : runningWorker;
    if (worker && worker->leftRunning_)
        throw UiCallDropped();
    // Passed by address, so a call already queued is dropped too if leftRunning_ is set before its
    // turn.
    runOnUiThread(fn, worker ? &worker->leftRunning_ : nullptr);
}

} // namespace vcl
