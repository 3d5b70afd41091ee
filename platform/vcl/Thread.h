#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vcl {

// Base of the worker threads. A worker is created suspended, given its inputs, started once,
// polled through its integer state by a window timer, and freed by its owner after it has reached
// a final state. Freeing a running worker asks it to terminate and waits for it.
//
// Derived classes put their work in Execute(). A leaf class whose members Execute() uses must
// call waitFor() in its own destructor (or be deleted through ThreadPtr), so the run ends before
// those members go.
class Thread {
public:
    enum State : int { Idle = 0, Running = 1, Done = 2, Failed = 3, Terminated = 4 };

    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Execute() on its own thread; later calls do nothing.
    void start();
    // Sets the terminate request that Execute() polls through terminated().
    void terminate() { terminateRequested_ = true; }
    bool terminated() const { return terminateRequested_; }

    // 0 idle, 1 running, 2 done, 3 failed, 4 terminated (workers name their own final states).
    int state() const { return state_; }
    bool started() const { return started_; }
    // True once Execute() has returned and the final state is set.
    bool finished() const;

    // Waits for the run to end. On the user-interface thread the worker's synchronize() calls
    // keep running meanwhile. Returns at once when the worker was never started.
    void waitFor();

    // What the exception that failed the run said (state 3).
    QString errorMessage() const;

    // The worker deletes itself when its run ends (only for workers nobody polls).
    void setFreeOnTerminate(bool free) { freeOnTerminate_ = free; }

    // Runs fn on the user-interface thread and waits for it (directly when already there); an
    // exception fn throws is rethrown in the calling worker.
    static void synchronize(const std::function<void()>& fn);

protected:
    virtual void Execute() = 0;
    void setState(int state) { state_ = state; }

private:
    void run();

    std::thread thread_;
    std::atomic<int> state_{Idle};
    std::atomic<bool> terminateRequested_{false};
    std::atomic<bool> started_{false};
    bool finished_ = false; // guarded by the synchronise lock
    bool freeOnTerminate_ = false;
    QString errorMessage_;
};

// Deleter that ends a worker's run before the leaf class's members are destroyed.
struct ThreadDeleter {
    void operator()(Thread* thread) const {
        thread->terminate();
        thread->waitFor();
        delete thread;
    }
};

template <class T> using ThreadPtr = std::unique_ptr<T, ThreadDeleter>;

} // namespace vcl
