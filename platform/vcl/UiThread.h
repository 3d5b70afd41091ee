#pragma once

#include <atomic>
#include <exception>
#include <functional>

class QObject;

// Calls onto the user-interface thread (the thread of the application object).
namespace vcl {

bool isUiThread();

// What a worker's call onto the user-interface thread throws when it was dropped.
struct UiCallDropped : std::exception {
    const char* what() const noexcept override { return "call onto the user-interface thread dropped"; }
};

// Runs fn on the user-interface thread and waits for it; an exception it throws is rethrown here.
// On the user-interface thread fn runs at once. When *dropped holds by the time the user-interface
// thread comes to the call (it is set there), fn does not run and UiCallDropped is thrown here.
void runOnUiThread(const std::function<void()>& fn, const std::atomic<bool>* dropped = nullptr);

// Queues fn to run on the user-interface thread after the current handler has returned (also
// inside nested modal loops), after delayMs when given. With a context object the call is dropped
// when that object is destroyed first. Exceptions go to the application's last-resort handler.
void postToUiThread(std::function<void()> fn, QObject* context = nullptr, int delayMs = 0);

// Called by the application before it looks at an event that may be a posted call: in the
// ThreadSanitizer build it shows the sanitizer the poster's hand-over; elsewhere it does nothing.
void seePostedHandOver();

// Runs the waiting runOnUiThread calls of workers (user-interface thread only).
void processSynchronizeCalls();

// Blocks the calling thread until done() holds; on the user-interface thread the workers' waiting
// calls run meanwhile, so a worker that synchronises is never dead-locked by its waiting owner.
// done() is evaluated under the lock that signalSynchronizeWaiters() takes.
void waitRunningSynchronizeCalls(const std::function<bool()>& done);

// Applies update under that lock and wakes the waiters.
void signalSynchronizeWaiters(const std::function<void()>& update);

} // namespace vcl
