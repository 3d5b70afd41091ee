#include "platform/vcl/UiThread.h"

#include "platform/vcl/HandlerGuard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vcl {
namespace {

struct PendingCall {
    const std::function<void()>* fn;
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

} // namespace

bool isUiThread() {
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == mainThreadId;
}

void runOnUiThread(const std::function<void()>& fn) {
    if (isUiThread()) {
        fn();
        return;
    }
    PendingCall call{&fn, nullptr};
    SyncQueue& queue = syncQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.calls.push_back(&call);
    }
    queue.changed.notify_all();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { processSynchronizeCalls(); }, Qt::QueuedConnection);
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

void postToUiThread(std::function<void()> fn, QObject* context, int delayMs) {
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target)
        return;
    auto guarded = [fn = std::move(fn)] { runGuarded(fn); };
    if (delayMs <= 0) {
        QMetaObject::invokeMethod(target, std::move(guarded), Qt::QueuedConnection);
        return;
    }
    // The timer starts on the target's thread, whichever thread posts.
    QPointer<QObject> receiver(target);
    QMetaObject::invokeMethod(
        target,
        [receiver, delayMs, guarded = std::move(guarded)]() mutable {
            if (receiver)
                QTimer::singleShot(delayMs, receiver.data(), std::move(guarded));
        },
        Qt::QueuedConnection);
}

} // namespace vcl
