#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pluginkit {

// The page's side of one plug-in object: the page's origin and the queue of calls that must run
// on the browser's main thread (the thread that made the host). A host's event loop runs the
// queue; once the page is left (shutdown) every queued and later call is dropped.
// Every member is virtual, so the plug-in library always runs the host's own code.
class BrowserHost : public std::enable_shared_from_this<BrowserHost> {
public:
    // origin: scheme, host and port of the page, as browsers write it ("https://example.org").
    explicit BrowserHost(std::string origin);
    virtual ~BrowserHost() = default;
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    virtual std::string getPageOrigin() const;

    // Queues a call for the main thread; false, and the call dropped, once shut down. Any thread.
    virtual bool ScheduleOnMainThread(std::function<void()> call);
    virtual bool isMainThread() const;

    // Runs the calls queued so far; the number run. Main thread.
    virtual std::size_t runPendingCalls();
    // Waits until a call is queued, the host shuts down or the time passes; whether calls wait.
    virtual bool waitForCalls(std::chrono::milliseconds timeout);

    // The page has gone: drops the queue and refuses later calls.
    virtual void shutdown();
    virtual bool isShutDown() const;
    // Drops the queued calls and with them the page objects they hold for the page.
    virtual void freeRetainedObjects();

protected:
    // Told after a call was queued, on the queuing thread; an event loop may wake up here.
    virtual void onCallQueued() {}

private:
    const std::string origin_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> calls_;
    bool shutDown_ = false;
};

} // namespace pluginkit
