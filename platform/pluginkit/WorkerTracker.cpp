/*
 * Gives each piece of work a thread and an entry in a list guarded by one mutex. A worker marks
 * its entry finished as its last use of the list; a later start or wait then erases the entry and
 * joins the thread. Waiting loops until the list is empty, so it also covers workers added
 * meanwhile.
 */
#include "platform/pluginkit/WorkerTracker.h"

#include "platform/pluginkit/ScriptError.h"

#include <system_error>
#include <vector>

namespace pluginkit {

WorkerTracker::~WorkerTracker() {
    waitForAll();
}

void WorkerTracker::start(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    if (!accepting_)
        throw script_error("The plug-in is not running");
    reapFinished(lock);
    // The entry comes before its thread so that the thread can capture the iterator, which stays
    // valid while other entries come and go.
    auto worker = workers_.emplace(workers_.end());
    try {
        // However short the work, the worker cannot mark itself finished before this assignment is
        // done, because it needs the mutex held here.
        worker->thread = std::thread([this, worker, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // The work answers its own failures; nothing may end the host process.
            }
            {
                const std::lock_guard done(mutex_);
                worker->finished = true;
            }
            changed_.notify_all();
        });
    } catch (const std::system_error&) {
        // Without a thread nothing would ever mark this entry finished, and waitForAll would never
        // return.
        workers_.erase(worker);
        throw script_error("thread_resource_error");
    }
}

void WorkerTracker::setAccepting(bool accepting) {
    const std::lock_guard lock(mutex_);
    accepting_ = accepting;
}

void WorkerTracker::waitForAll() {
    std::unique_lock lock(mutex_);
    while (!workers_.empty()) {
        // The condition is tested before sleeping, so a worker that finished earlier is not
        // missed.
        changed_.wait(lock, [this] {
            for (const Worker& w : workers_)
                if (w.finished)
                    return true;
            return false;
        });
        reapFinished(lock);
    }
}

std::size_t WorkerTracker::running() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Worker& w : workers_)
        count += w.finished ? 0 : 1;
    return count;
}

void WorkerTracker::reapFinished(std::unique_lock<std::mutex>& lock) {
    // Threads are moved out under the lock, so two callers at once never join the same one.
    std::vector<std::thread> ended;
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished) {
            ended.push_back(std::move(it->thread));
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // A finished thread may still be on its way out; joining it needs no lock.
    lock.unlock();
    for (std::thread& t : ended)
        t.join();
    lock.lock();
}

WorkerTracker& libraryWorkers() {
    static WorkerTracker workers;
    return workers;
}

} // namespace pluginkit
