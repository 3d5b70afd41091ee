#pragma once

#include <exception>
#include <mutex>

// A worker's hold on its caller's objects: the arguments it reads and the results it writes. The
// worker holds it while it builds a request or takes an answer, never while the request is on the
// network. The front's end closes it, waiting only for a hold in progress; from then on the worker
// touches none of the caller's objects, and an answer that arrives later is dropped.
class CallerAccess {
public:
    // Worker: holds the caller's objects until leave(); false, holding nothing, once closed.
    bool take();
    void leave();
    // Front: waits for a hold in progress to end; no other follows.
    void close();

    // The access of the worker running on the calling thread, or null (a call made directly).
    static CallerAccess* current();

    // Makes the access the calling thread's current one for its lifetime.
    class Current {
    public:
        explicit Current(CallerAccess& access);
        ~Current();
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;
    };

    // Lets go of the current access (if any) for a call's time on the network. back() holds it
    // again and throws CallerGone when it was closed meanwhile.
    class Away {
    public:
        Away();
        ~Away();
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;
        void back();

    private:
        CallerAccess* access_;
        bool back_ = false;
    };

private:
    std::mutex mutex_;
    bool closed_ = false; // guarded by mutex_
};

// The front ended while the worker's call was on the network: the answer is dropped.
struct CallerGone : std::exception {
    const char* what() const noexcept override { return "the caller is gone"; }
};
