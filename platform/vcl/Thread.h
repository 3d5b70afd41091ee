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
//
// A worker that waits on a recorder or the network (AtProgramEnd::StopAndLeave) stops at its next
// step once the program's end is requested, and a ThreadPtr that frees it during the end does not
// wait for a run still blocked in such a wait: the run is left to end with the process, never
// freed, and its further synchronize() calls are dropped. The program then ends without running
// its static objects' destructors (workersLeftRunning()).
class Thread {
public:
    enum State : int { Idle = 0, Running = 1, Done = 2, Failed = 3, Terminated = 4 };
    enum class AtProgramEnd { WaitForRun, StopAndLeave };

    explicit Thread(AtProgramEnd atProgramEnd = AtProgramEnd::WaitForRun);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Execute() on its own thread; later calls do nothing.
    void start();
    // Sets the terminate request that Execute() polls through terminated().
    void terminate() { terminateRequested_ = true; }
    // The terminate request, or the program's end for a worker that stops at it.
    bool terminated() const;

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

    // Runs on the user-interface thread once Execute() has returned, the worker waiting for it;
    // set before start(). Not run for a worker left running at the program's end.
    std::function<void()> OnTerminate;

    // During the program's end a StopAndLeave object is kept instead of freed while its run has
    // not ended (it is left running, its synchronize() calls dropped) or when it was never
    // started (a single-call driver object a worker left running may still use): true, and it
    // is never freed. False (nothing changes) otherwise. User-interface thread only.
    bool keepAtProgramEnd();
    // Whether any worker was left running at the program's end, or let go of and still running.
    static bool workersLeftRunning();

    // The owner lets go of a started worker it gave up waiting for: a run that has ended is
    // freed now; one still going frees its worker when it ends, and counts as left running
    // until then; its calls onto the user-interface thread are dropped. User-interface thread
    // only.
    static void letGo(Thread* worker);
    // Waits until the threads of every worker let go of have ended (tests that must see a run
    // out). User-interface thread only.
    static void waitForWorkersLetGo();

    // Runs fn on the user-interface thread and waits for it (directly when already there); an
    // exception fn throws is rethrown in the calling worker.
    static void synchronize(const std::function<void()>& fn);

protected:
    virtual void Execute() = 0;
    void setState(int state) { state_ = state; }

private:
    void run();

    const AtProgramEnd atProgramEnd_;
    std::thread thread_;
    std::atomic<int> state_{Idle};
    std::atomic<bool> terminateRequested_{false};
    std::atomic<bool> started_{false};
    bool finished_ = false; // guarded by the synchronise lock
    bool freeOnTerminate_ = false;
    bool letGo_ = false;                   // guarded by the synchronise lock
    std::atomic<bool> leftRunning_{false}; // written on the user-interface thread only
    QString errorMessage_;
};

// Deleter that ends a worker's run before the leaf class's members are destroyed; during the
// program's end a StopAndLeave worker still blocked is left running instead (keepAtProgramEnd).
struct ThreadDeleter {
    void operator()(Thread* thread) const {
        thread->terminate();
        if (thread->keepAtProgramEnd())
            return;
        thread->waitFor();
        delete thread;
    }
};

template <class T> using ThreadPtr = std::unique_ptr<T, ThreadDeleter>;

} // namespace vcl
