#include "platform/vcl/UiThread.h"

#include "platform/vcl/HandlerGuard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vcl {
namespace {

struct PendingCall {
    const std::function<void()>* fn;
    const std::atomic<bool>* dropped;
    std::exception_ptr error;
    bool done = false;
};

struct SyncQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingCall*> calls;
};

// Never destroyed: workers may still signal while static objects are torn down.
SyncQueue& syncQueue() {
    static auto* queue = new SyncQueue;
    return *queue;
}

const std::thread::id mainThreadId = std::this_thread::get_id();

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VCL_SHOW_HAND_OVER 1
#endif
#endif

// Qt hands a queued call to the UI thread under its own lock, which ThreadSanitizer cannot see (Qt
// is not built with it), so it takes everything the poster wrote for a race. In that build a lock
// of ours spans each post and is taken again when the call runs and when it is destroyed, run or
// dropped: an ordering the sanitizer sees. Elsewhere this costs nothing.
#ifdef VCL_SHOW_HAND_OVER
std::mutex& handOverLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
struct Posting {
    std::lock_guard<std::mutex> held{handOverLock()};
};
void takeOver() {
    std::lock_guard held(handOverLock());
}
#else
struct Posting {};
void takeOver() {}
#endif

// Travels inside the posted call; the last owner takes the hand-over on destruction.
class HandOverMark {
public:
    HandOverMark() = default;
    HandOverMark(const HandOverMark&) = delete;
    HandOverMark& operator=(const HandOverMark&) = delete;
    HandOverMark(HandOverMark&& other) noexcept : owner_(std::exchange(other.owner_, false)) {}
    HandOverMark& operator=(HandOverMark&&) = delete;
    ~HandOverMark() {
        if (owner_)
            takeOver();
    }

private:
    bool owner_ = true;
};

// Queues fn for target's thread.
template <typename Fn> void postQueued(QObject* target, Fn fn) {
    // Spans the post; an empty object outside the ThreadSanitizer build.
    [[maybe_unused]] Posting posting;
    QMetaObject::invokeMethod(
        target,
        [mark = HandOverMark(), fn = std::move(fn)]() mutable {
            takeOver();
            fn();
        },
        Qt::QueuedConnection);
}

} // namespace

bool isUiThread() {
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == mainThreadId;
}

void runOnUiThread(const std::function<void()>& fn, const std::atomic<bool>* dropped) {
    if (isUiThread()) {
        fn();
        return;
    }
    PendingCall call{&fn, dropped, nullptr};
    SyncQueue& queue = syncQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.calls.push_back(&call);
    }
    queue.changed.notify_all();
    if (QCoreApplication* app = QCoreApplication::instance())
        postQueued(app, [] { processSynchronizeCalls(); });
    {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] { return call.done; });
    }
    if (call.error)
        std::rethrow_exception(call.error);
}

void processSynchronizeCalls() {
    SyncQueue& queue = syncQueue();
    for (;;) {
        PendingCall* call = nullptr;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.calls.empty())
                return;
            call = queue.calls.front();
            queue.calls.pop_front();
        }
        try {
            if (call->dropped && *call->dropped)
                throw UiCallDropped();
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(queue.mutex);
            call->done = true;
        }
        queue.changed.notify_all();
    }
}

void waitRunningSynchronizeCalls(const std::function<bool()>& done) {
    SyncQueue& queue = syncQueue();
    const bool pump = isUiThread();
    for (;;) {
        {
            std::unique_lock lock(queue.mutex);
            queue.changed.wait(lock, [&] { return done() || (pump && !queue.calls.empty()); });
            if (done())
                break;
        }
        processSynchronizeCalls();
    }
}

void signalSynchronizeWaiters(const std::function<void()>& update) {
    SyncQueue& queue = syncQueue();
    {
        std::lock_guard lock(queue.mutex);
        update();
    }
    queue.changed.notify_all();
}

namespace {

// Qt's timers count whole milliseconds of their own clock and may fire up to one early: the call
// waits for what is left of its delay.
void runAtDeadline(QPointer<QObject> receiver, std::chrono::steady_clock::time_point deadline,
                   std::function<void()> call) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        call();
        return;
    }
    if (receiver)
        QTimer::singleShot(
            static_cast<int>(left.count()), receiver.data(),
            [receiver, deadline, call = std::move(call)] { runAtDeadline(receiver, deadline, call); });
}

} // namespace

void postToUiThread(std::function<void()> fn, QObject* context, int delayMs) {
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target)
        return;
    auto guarded = [fn = std::move(fn)] { runGuarded(fn); };
    if (delayMs <= 0) {
        postQueued(target, std::move(guarded));
        return;
    }
    // The timer starts on the target's thread, whichever thread posts.
    QPointer<QObject> receiver(target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    postQueued(target, [receiver, deadline, guarded = std::move(guarded)]() mutable {
        runAtDeadline(receiver, deadline, std::move(guarded));
    });
}

void seePostedHandOver() {
    takeOver();
}

} // namespace vcl
