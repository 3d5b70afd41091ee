#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace pluginkit {

// Runs each piece of work on a thread of its own and keeps track of them, so that the library
// can wait for every running worker before it releases what they use (or is unloaded).
class WorkerTracker {
public:
    WorkerTracker() = default;
    // Waits for every worker.
    ~WorkerTracker();
    WorkerTracker(const WorkerTracker&) = delete;
    WorkerTracker& operator=(const WorkerTracker&) = delete;

    // Starts the work on a new thread and returns at once. An exception that escapes the work
    // ends only the work. Raises script_error("thread_resource_error") when no thread can start,
    // and a script error when the tracker does not accept work.
    void start(std::function<void()> work);
    // Whether start() takes work (it does at first). The library stops taking work before it
    // waits for its workers and releases what they use.
    void setAccepting(bool accepting);
    // Returns once every worker started before or during the wait has ended; not from a worker.
    void waitForAll();
    std::size_t running() const;

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    void reapFinished(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Worker> workers_;
    bool accepting_ = true;
};

// The workers of this library.
WorkerTracker& libraryWorkers();

} // namespace pluginkit
