/*
 * Checks worker threads and the passing of calls to the user-interface thread: how a run ends, how
 * a worker is freed, where synchronised and posted calls run and where their exceptions go. The
 * test bodies run on the user-interface thread themselves, so that thread must get a chance to run
 * queued calls before their results can be read. It gets one inside waitFor or runAndWait, or
 * while testsupport::waitUntil polls a condition. Worker bodies and calls capture the test's
 * locals by reference, so they have to be over before the test returns.
 */
#include "platform/vcl/Thread.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "platform/vcl/WorkerWait.h"
#include "testsupport/FunctionWorker.h"
#include "testsupport/Gate.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Worker = testsupport::FunctionWorker;

// Records the reporter's messages for one test.
class ReportedMessages {
public:
    // The reporter holds this object's address, so the object has to stay where it was built for
    // as long as the reporter is installed.
    ReportedMessages() {
        vcl::setExceptionReporter([this](const QString& message) { messages.push_back(message); });
    }
    // Runs before messages is destroyed, so the reporter cannot push into a vector that is gone.
    ~ReportedMessages() { vcl::setExceptionReporter({}); }
    std::vector<QString> messages;
};

TEST(Thread, FinalStates) {
    // Each row gives a body with the state and message it must leave behind. A plain return ends
    // as Done, but a state the body set itself is kept, and an exception of either kind ends as
    // Failed with its text.
    struct Case {
        const char* name;
        std::function<void(Worker&)> body;
        int state;
        QString error;
    } cases[] = {
        {"returns", [](Worker&) {}, vcl::Thread::Done, {}},
        {"sets its own state",
         [](Worker& w) { w.setState(vcl::Thread::Terminated); },
         vcl::Thread::Terminated,
         {}},
        {"throws", [](Worker&) { throw vcl::Exception(QStringLiteral("disk full")); }, vcl::Thread::Failed,
         QStringLiteral("disk full")},
        {"throws std", [](Worker&) { throw std::runtime_error("bad"); }, vcl::Thread::Failed,
         QStringLiteral("bad")},
    };
    for (auto& c : cases) {
        // A new worker for each row, so that the Idle check sees one that has not run.
        Worker worker(c.body);
        EXPECT_EQ(worker.state(), vcl::Thread::Idle) << c.name;
        worker.start();
        worker.waitFor();
        EXPECT_TRUE(worker.finished()) << c.name;
        EXPECT_EQ(worker.state(), c.state) << c.name;
        EXPECT_EQ(worker.errorMessage(), c.error) << c.name;
    }
}

TEST(Thread, NeverStartedWorkerIsFreedWithoutRunning) {
    bool ran = false;
    {
        // The scope ends before ran is read, so the worker's destructor is covered too: it must
        // neither start the body nor wait for a run that will not come.
        Worker worker([&](Worker&) { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(Thread, FreeingARunningWorkerRequestsTerminationAndWaits) {
    std::atomic<bool> sawRequest = false;
    {
        // The termination request is the one thing that ends this loop. Were the worker freed by
        // waiting without a request, the test would hang here.
        vcl::ThreadPtr<Worker> worker(new Worker([&](Worker& self) {
            while (!self.terminated())
                std::this_thread::yield();
            sawRequest = true;
        }));
        worker->start();
    }
    // The scope may end before the body has begun. The flag must be set even then, so a started
    // worker has to run its body although it is already being freed.
    EXPECT_TRUE(sawRequest);
}

// The worker blocks in synchronize until its call has run, while the owner blocks in waitFor until
// the worker ends. Unless waitFor runs the calls, each waits for the other for ever.
TEST(Thread, SynchronizeRunsOnTheUiThreadWhileTheUiThreadWaitsForTheWorker) {
    // The owner waits without an event loop; the worker's synchronised calls must still run.
    std::vector<int> seen;
    // Atomic because a call on the wrong thread would count here from that thread; seen needs no
    // lock, as synchronize holds the worker until the call is over.
    std::atomic<int> offUiThread = 0;
    Worker worker([&](Worker&) {
        for (int i = 0; i < 50; ++i)
            vcl::Thread::synchronize([&, i] {
                if (!vcl::isUiThread())
                    ++offUiThread;
                seen.push_back(i);
            });
    });
    worker.start();
    worker.waitFor();
    EXPECT_EQ(worker.state(), vcl::Thread::Done);
    EXPECT_EQ(offUiThread, 0);
    // Stops the test on a wrong size, since front and back of an empty vector are undefined. The
    // calls push 0 to 49 in order, hence 50 entries with 0 first and 49 last.
    ASSERT_EQ(seen.size(), 50u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 49);
}

TEST(Thread, SynchronizeRunsFromTheEventLoopToo) {
    bool ran = false;
    Worker worker([&](Worker&) { vcl::Thread::synchronize([&] { ran = vcl::isUiThread(); }); });
    worker.start();
    // No waitFor here: the call has to be run by the event processing of waitUntil. The state
    // turns Done after the body, so ran is set by then.
    EXPECT_TRUE(testsupport::waitUntil([&] { return worker.state() == vcl::Thread::Done; }));
    EXPECT_TRUE(ran);
}

TEST(Thread, ExceptionOfASynchronisedCallReachesTheWorker) {
    // The throw happens on the user-interface thread, but synchronize has to raise it again in the
    // worker. There it leaves the body uncaught, which gives the Failed state and its message.
    Worker worker(
        [](Worker&) { vcl::Thread::synchronize([] { throw vcl::Exception(QStringLiteral("refused")); }); });
    worker.start();
    worker.waitFor();
    EXPECT_EQ(worker.state(), vcl::Thread::Failed);
    EXPECT_EQ(worker.errorMessage(), QStringLiteral("refused"));
}

TEST(Thread, SynchronizeOnTheUiThreadRunsAtOnce) {
    bool ran = false;
    // Nothing processes events between this call and the check, so the call must have run before
    // synchronize returned. Queueing it and waiting would block the very thread that has to run
    // it.
    vcl::Thread::synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Thread, SelfFreeingWorkerDeletesItself) {
    // Static because a local class cannot use the automatic variables around it. It is reset below
    // since a static keeps its value when the test is repeated in one process.
    static std::atomic<bool> destroyed;
    destroyed = false;
    class SelfFreeing : public vcl::Thread {
    public:
        ~SelfFreeing() override { destroyed = true; }

    protected:
        void Execute() override {}
    };
    auto* worker = new SelfFreeing;
    // Has to be set before start: once started, the worker may delete itself at any moment, so the
    // pointer is not touched again and only the flag is watched.
    worker->setFreeOnTerminate(true);
    worker->start();
    EXPECT_TRUE(testsupport::waitUntil([] { return destroyed.load(); }));
}

// The owner lets go of a worker it gave up waiting for: one whose run has ended is freed at once,
// one still running frees itself when its run ends and counts as left running until then.
TEST(Thread, AWorkerLetGoOfIsFreedWhenItsRunEnds) {
    // In the first round the run has ended before the worker is let go, so it must be gone at once
    // and nothing counts as left running. In the second the body is still held at the gate, so the
    // worker must be alive and counted.
    for (const bool endedFirst : {true, false}) {
        testsupport::Gate gate;
        // Tells whether the worker still exists without touching it. After the reset below, the
        // worker's body holds the last reference, so workerAlive expires when the worker is
        // destroyed with its body.
        auto token = std::make_shared<int>();
        const std::weak_ptr<int> workerAlive = token;
        auto* worker = new Worker([&gate, token](Worker&) { gate.pass(); });
        token.reset();
        worker->start();
        if (endedFirst) {
            gate.open();
            ASSERT_TRUE(testsupport::waitUntil([&] { return worker->finished(); }));
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return gate.arrived(); }));
        }
        // From here on the worker may be freed at any time, so the pointer must not be used any
        // more.
        vcl::Thread::letGo(worker);
        EXPECT_EQ(workerAlive.expired(), endedFirst) << endedFirst;
        EXPECT_EQ(vcl::Thread::workersLeftRunning(), !endedFirst) << endedFirst;
        gate.open();
        // The body refers to this round's gate, so the worker has to be gone before the gate is
        // destroyed at the end of the round.
        vcl::Thread::waitForWorkersLetGo();
        EXPECT_TRUE(workerAlive.expired()) << endedFirst;
        EXPECT_FALSE(vcl::Thread::workersLeftRunning()) << endedFirst;
    }
}

TEST(UiThread, PostedCallRunsAfterTheCurrentHandler) {
    std::vector<QString> order;
    vcl::postToUiThread([&] {
        // Posted from inside a running handler: it must wait until that handler has returned, so
        // "handler end" comes first although it is pushed after this post.
        vcl::postToUiThread([&] { order.push_back(QStringLiteral("posted")); });
        order.push_back(QStringLiteral("handler end"));
    });
    // Posting runs nothing by itself, even on the user-interface thread.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("handler end"), QStringLiteral("posted")}));
}

TEST(UiThread, PostedCallFromAWorkerAndWithDelayRunOnTheUiThread) {
    std::atomic<int> onUi = 0;
    Worker worker([&](Worker&) {
        // Adds 1 on the user-interface thread and 0 elsewhere, so a call on the wrong thread
        // leaves the sum below 2 and the wait fails.
        vcl::postToUiThread([&] { onUi += vcl::isUiThread(); });
        vcl::postToUiThread([&] { onUi += vcl::isUiThread(); }, nullptr, 20);
    });
    worker.start();
    worker.waitFor();
    // The worker's end does not mean the calls have run; the delayed one in particular may still
    // be due.
    EXPECT_TRUE(testsupport::waitUntil([&] { return onUi == 2; }));
}

// Plain data written before the post is the posted call's to read. Nothing else orders the worker
// before the call here (a relaxed flag, the posted events sent without waking the event loop), so
// the ThreadSanitizer build checks the hand-over itself.
TEST(UiThread, PostedCallFromAWorkerSeesWhatTheWorkerWroteBeforePosting) {
    std::atomic<bool> posted = false;
    std::atomic<bool> ran = false;
    std::vector<int> seen;
    Worker worker([&](Worker&) {
        std::vector<int> written{1, 2, 3};
        // The vector is captured by value, so the call reads a copy made on the worker and that
        // copy is what has to arrive intact.
        vcl::postToUiThread([&, written] {
            seen = written;
            ran = true;
        });
        posted.store(true, std::memory_order_relaxed);
        // Keeps the worker running until the call is over, so that the end of its run cannot be
        // what orders the two threads.
        while (!ran)
            std::this_thread::yield();
    });
    worker.start();
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran);
    worker.waitFor();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(UiThread, PostedCallIsDroppedWithItsContext) {
    bool ran = false;
    auto context = std::make_unique<QObject>();
    vcl::postToUiThread([&] { ran = true; }, context.get());
    // Destroys the context before any event is processed, so the call is still queued at that
    // moment; the wait below gives it time to run if it was not dropped.
    context.reset();
    QTest::qWait(20);
    EXPECT_FALSE(ran);
}

// A call that was dropped by the time the user-interface thread comes to it (its worker was left
// running at the program's end) does not run: the worker that made it is told instead.
TEST(UiThread, ACallDroppedBeforeItsTurnDoesNotRun) {
    // Already set before the call is made, so the call counts as dropped however soon the
    // user-interface thread comes to it.
    std::atomic<bool> dropped = true;
    std::atomic<bool> ran = false;
    std::atomic<bool> refused = false;
    std::thread caller([&] {
        try {
            vcl::runOnUiThread([&] { ran = true; }, &dropped);
        } catch (const vcl::UiCallDropped&) {
            refused = true;
        }
    });
    // This has to come before join: the caller is blocked until the user-interface thread deals
    // with its call, and join would process no events. Waiting for either flag also ends the wait
    // if the call wrongly runs.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran || refused; }));
    caller.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(ran);
}

// A window that counts its closes.
class ClosedCount : public vcl::Form {
public:
    int closes = 0;

protected:
    void FormClose() override { ++closes; }
};

// While a handler waits for a worker (runAndWait) the windows cannot be closed, by their close
// box or by code, since the handler may still use what a close frees; a box the worker's run
// shows meanwhile closes as usual. Once the wait is over the windows close again.
TEST(WorkerWait, WindowsCannotBeClosedUnderTheWait) {
    ClosedCount window;
    window.show();
    testsupport::Gate held;
    ClosedCount box;
    // The box is shown and closed before the worker reaches the gate, so the gate's arrival means
    // that the box part is over.
    Worker worker([&](Worker&) {
        vcl::Thread::synchronize([&] {
            box.show();
            box.close();
        });
        held.pass();
    });
    bool visibleAfterCloseBox = false;
    bool visibleAfterClose = false;
    // Posted beforehand because runAndWait blocks this function; the call runs from within that
    // wait.
    vcl::postToUiThread([&] {
        // This wait also lets the worker's synchronised call run, without which the worker would
        // not get to the gate.
        ASSERT_TRUE(testsupport::waitUntil([&] { return held.arrived(); }));
        testsupport::pressCloseBox(window);
        visibleAfterCloseBox = window.isVisible();
        window.close();
        visibleAfterClose = window.isVisible();
        // Lets the run end, and with it the wait in runAndWait.
        held.open();
    });
    EXPECT_TRUE(vcl::runAndWait(worker));
    EXPECT_TRUE(visibleAfterCloseBox) << "the close box closed the window under the wait";
    EXPECT_TRUE(visibleAfterClose) << "the window closed under the wait";
    EXPECT_EQ(box.closes, 1);
    EXPECT_FALSE(box.isVisible());

    testsupport::pressCloseBox(window);
    EXPECT_FALSE(window.isVisible());
    // One close in all: the two attempts during the wait did not reach FormClose.
    EXPECT_EQ(window.closes, 1);
}

TEST(Application, ExceptionsReachingTheEventLoopGoToTheReporter) {
    ReportedMessages reported;
    // From a queued call, from a timer handler, and from a plain event handler.
    vcl::postToUiThread([] { throw vcl::Exception(QStringLiteral("queued")); });
    vcl::Timer timer(nullptr, 1);
    timer.OnTimer = [&](QObject*) {
        // Stopped before the throw, so that the timer reports once; further ticks would add
        // messages beyond the three expected.
        timer.setEnabled(false);
        throw std::runtime_error("timer");
    };
    timer.setEnabled(true);
    class Throwing : public QObject {
    protected:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                throw std::runtime_error("event");
            return QObject::event(e);
        }
    } target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    EXPECT_TRUE(testsupport::waitUntil([&] { return reported.messages.size() == 3; }));
    // The three sources have no fixed order among themselves, so the messages are sorted before
    // the comparison.
    std::sort(reported.messages.begin(), reported.messages.end());
    EXPECT_EQ(reported.messages, (std::vector<QString>{QStringLiteral("event"), QStringLiteral("queued"),
                                                       QStringLiteral("timer")}));
}

TEST(Timer, RunsWhileEnabledAndRestartsOnNewInterval) {
    vcl::Timer timer(nullptr, 5);
    int ticks = 0;
    QObject* sender = nullptr;
    timer.OnTimer = [&](QObject* s) {
        sender = s;
        ++ticks;
    };
    EXPECT_FALSE(timer.enabled());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    // Two ticks show that the timer repeats instead of firing once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(sender, &timer);
    timer.setInterval(10);
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 10);
    timer.setEnabled(false);
    const int stopped = ticks;
    // Three times the new interval of 10, long enough for a timer that was still running to tick.
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
}

} // namespace
