// The asynchronous front and delayed events on a real event loop (offscreen).
#include "platform/vcl/HandlerGuard.h"
#include "records/IbiDataElement.h"
#include "testsupport/Gate.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/Waiting.h"
#include "webservice/TDelayedEvent.h"
#include "webservice/ThreadedWSApi.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace testsupport;
using analysis::Outcome;

namespace {

// The handlers capture this object's address, so it has to stay in place for as long as the front
// may still call them. Only the success handler records its thread.
struct Events {
    int successes = 0;
    int failures = 0;
    std::vector<std::thread::id> threads;
    vcl::NotifyEvent success() {
        return [this](QObject*) {
            ++successes;
            threads.push_back(std::this_thread::get_id());
        };
    }
    vcl::NotifyEvent failure() {
        return [this](QObject*) { ++failures; };
    }
};

// Ties initialize and finalize to a scope, so that a failed ASSERT, which returns early, still
// ends the front. Some tests call finalize themselves first, so it has to bear a second call from
// the destructor.
struct Front {
    explicit Front(LoopbackService& loop) : front(loop.api) { front.initialize(); }
    ~Front() { front.finalize(); }
    ThreadedWSApi front;
};

TEST(ThreadedWSApi, acceptedStartGivesOneEventOnTheUiThread) {
    LoopbackService loop;
    Front f(loop);
    Events events;
    f.front.onSuccess = events.success();
    f.front.onFailure = events.failure();
    std::vector<User*> users;
    // True means only that the operation was accepted. The list is filled in later and may be read
    // once the event has come.
    ASSERT_TRUE(f.front.getUsers(nullptr, nullptr, nullptr, nullptr, false, nullptr, &users));
    EXPECT_TRUE(f.front.busy());
    // Waits for either event, so that a failure ends the wait at once instead of using up the time
    // limit.
    ASSERT_TRUE(waitUntil([&] { return events.successes + events.failures > 0; }));
    // The extra time lets a second, unwanted event arrive. Without it the count of one would say
    // little.
    waitFor(std::chrono::milliseconds(250));
    EXPECT_EQ(events.successes, 1);
    EXPECT_EQ(events.failures, 0);
    EXPECT_EQ(events.threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(f.front.busy());
    // The users now belong to the caller, who deletes them below.
    EXPECT_EQ(users.size(), 2u);
    for (User* user : users)
        delete user;
}

TEST(ThreadedWSApi, threeFailedAttemptsGiveTheFailureEvent) {
    LoopbackService loop;
    // The fault is scripted three times, one for each attempt, so that no retry can succeed and
    // the failure event has to follow.
    loop.service.script("isAccountValid", Outcome::ServerFault, 3);
    Front f(loop);
    Events events;
    f.front.onSuccess = events.success();
    f.front.onFailure = events.failure();
    QString status = QStringLiteral("unchanged");
    ASSERT_TRUE(f.front.isAccountValid(&status));
    ASSERT_TRUE(waitUntil([&] { return events.failures > 0; }));
    EXPECT_EQ(events.successes, 0);
    EXPECT_EQ(status, "unchanged");
    // Counts the requests of all operations: three attempts at this one, and nothing else.
    EXPECT_EQ(loop.service.requests().size(), 3u);
}

TEST(ThreadedWSApi, refusedStartChangesNothingAndNeverRedirectsTheRunningOne) {
    LoopbackService loop;
    // Holds the answer back so that the first operation is still running when the second is tried.
    loop.service.script("getUserInfo", {Outcome::Normal, 300});
    Front f(loop);
    Events first, second;
    f.front.onSuccess = first.success();
    f.front.onFailure = first.failure();
    UserAccount account;
    TDateTime time;
    int offset = 0;
    ASSERT_TRUE(f.front.getUserInfo(&account, &time, &offset));

    // Replaced while the first operation runs. That one must still report to the handlers it was
    // started with, so the second set has to stay at zero.
    f.front.onSuccess = second.success();
    f.front.onFailure = second.failure();
    QString status = QStringLiteral("untouched");
    EXPECT_FALSE(f.front.isAccountValid(&status));
    ASSERT_TRUE(waitUntil([&] { return first.successes > 0; }));
    // Gives the refused operation time to show an event or a request by mistake before the checks
    // below.
    waitFor(std::chrono::milliseconds(300));
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(second.successes + second.failures, 0);
    EXPECT_EQ(status, "untouched");
    EXPECT_EQ(account.userId, 1);
    EXPECT_TRUE(loop.service.requests("isAccountValid").empty());
}

TEST(ThreadedWSApi, anEventHandlerMayStartTheNextOperation) {
    LoopbackService loop;
    Front f(loop);
    QString status;
    std::vector<QString> names;
    int chained = 0;
    bool secondAccepted = false;
    f.front.onSuccess = [&](QObject*) {
        // Replaces the handler from within itself, so that the second operation reports to the
        // inner one and only that raises the count. The front must already count as idle when it
        // calls a handler, or the start on the next line would be refused.
        f.front.onSuccess = [&](QObject*) { ++chained; };
        secondAccepted = f.front.getTimeZoneNames(120, &names);
    };
    ASSERT_TRUE(f.front.isAccountValid(&status));
    ASSERT_TRUE(waitUntil([&] { return chained > 0; }));
    EXPECT_TRUE(secondAccepted);
    EXPECT_EQ(names.size(), 2u);
}

TEST(ThreadedWSApi, finalizeBreaksAStalledUploadAndPostsNothing) {
    LoopbackService loop;
    // The answer is held back far longer than the test runs, so only finalize can end this upload.
    loop.service.script("createMeasurements", {Outcome::Normal, 60000});
    Events events;
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    {
        Front f(loop);
        f.front.onSuccess = events.success();
        f.front.onFailure = events.failure();
        ASSERT_TRUE(f.front.uploadRriData(nullptr, nullptr, nullptr, -1, -1, &logs, false));
        // Finalize must meet an upload already on its way. Called earlier, it might stop the
        // worker before anything was sent, and the test would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return !loop.service.requests("createMeasurements").empty(); }));
        // Called here, ahead of the destructor, so that busy can be checked while the front still
        // exists.
        f.front.finalize();
        EXPECT_FALSE(f.front.busy());
    }
    waitFor(std::chrono::milliseconds(250));
    EXPECT_EQ(events.successes + events.failures, 0);
    // A broken upload is not tried again, although an operation that fails in the ordinary way
    // gets three attempts.
    EXPECT_EQ(loop.service.requests("createMeasurements").size(), 1u);
}

// A worker the front gave up on at its end, held inside its call until the front, the caller's
// arguments, the facade and the service are gone: it then touches none of them, writes no result,
// posts nothing and frees what it owns.
struct HeldCall {
    const char* name;
    const char* operation;
    analysis::Outcome outcome;
    // Says when finalize is called: as soon as the service has the request, or only once the
    // worker stands at the gate.
    enum class End { AfterTheRequestArrived, WhileTheWorkerIsHeld } frontEnds;
};

class HeldWorker : public ::testing::TestWithParam<HeldCall> {};

TEST_P(HeldWorker, goesOnSafelyAfterTheFrontTheCallerAndTheFacadeAreGone) {
    const HeldCall& row = GetParam();
    // On the heap, so that the service and the facade can be destroyed in mid-test while the
    // worker is still held.
    auto loop = std::make_unique<LoopbackService>();
    loop->service.script(row.operation, row.outcome);
    Gate held;
    // The hook holds a token: once the worker's last use of the facade is over, it is freed.
    auto token = std::make_shared<int>();
    const std::weak_ptr<int> facadeInUse = token;
    // The lambda keeps its own copy of the token but only a reference to the gate. The gate must
    // therefore outlive the worker, which the wait for the workers near the end ensures.
    loop->api.setExchangeEndHookForTests([&held, token](const char*) { held.pass(); });
    // Drops the test's own share, so that from here the token lives only as long as some copy of
    // the hook.
    token.reset();
    Events events;
    auto logs = std::make_unique<std::vector<IbiDataElement>>(1);
    auto users = std::make_unique<std::vector<User*>>();
    {
        Front f(*loop);
        // With no waiting time, finalize gives up on the worker at once. Otherwise it would wait
        // for a worker that cannot go on until the gate opens further down.
        f.front.setFinalizeWaitForTests(std::chrono::milliseconds(0));
        f.front.onSuccess = events.success();
        f.front.onFailure = events.failure();
        const bool upload = std::string(row.operation) == "createMeasurements";
        ASSERT_TRUE(upload
                        ? f.front.uploadRriData(nullptr, nullptr, nullptr, -1, -1, logs.get(), false)
                        : f.front.getUsers(nullptr, nullptr, nullptr, nullptr, false, nullptr, users.get()));
        ASSERT_TRUE(waitUntil([&] { return !loop->service.requests(row.operation).empty(); }));
        // In this case the exchange must be over and the worker at the gate before the front ends.
        if (row.frontEnds == HeldCall::End::WhileTheWorkerIsHeld) {
            ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        }
        f.front.finalize();
        // In the other case finalize itself breaks the exchange, and the worker reaches the gate
        // only afterwards. Either way it is held from here on.
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    }
    // The worker's input, the facade and the service go while it is held, so any later use of them
    // would touch freed memory. The user list is kept, because the last check reads it to show
    // that no result was written.
    logs.reset();
    loop.reset();
    held.open();
    // Must come after the gate opens, or it would wait for a worker that cannot move. The checks
    // below hold only once the workers have let go.
    vcl::Thread::waitForWorkersLetGo();
    // An expired token means the hook, and with it the worker's last hold on the facade, is gone.
    EXPECT_TRUE(facadeInUse.expired());
    EXPECT_EQ(events.successes + events.failures, 0);
    EXPECT_TRUE(users->empty());
}

// The first row needs a service that stays silent until the client breaks off. The second gets its
// answer and is held after it. The row's name becomes the end of the test name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ThreadedWSApi, HeldWorker,
    ::testing::Values(HeldCall{"stalledUploadBroken", "createMeasurements",
                               analysis::Outcome(Outcome::Normal, Outcome::untilClientGivesUp),
                               HeldCall::End::AfterTheRequestArrived},
                      HeldCall{"answerReadAfterTheEnd", "getUsers", analysis::Outcome(),
                               HeldCall::End::WhileTheWorkerIsHeld}),
    [](const ::testing::TestParamInfo<HeldCall>& info) { return std::string(info.param.name); });

TEST(TDelayedEvent, runsAfterTheDelayWithItselfAsSender) {
    QObject* sender = nullptr;
    std::chrono::steady_clock::time_point ranAt;
    auto* delayed = new TDelayedEvent(true);
    delayed->delay = 200;
    // Only the address is compared later; the object is not used again once it has run.
    const TDelayedEvent* expected = delayed;
    delayed->OnEvent = [&](QObject* s) {
        sender = s;
        ranAt = std::chrono::steady_clock::now();
    };
    const auto started = std::chrono::steady_clock::now();
    delayed->start();
    ASSERT_TRUE(waitUntil([&] { return sender != nullptr; }));
    EXPECT_EQ(sender, expected);
    // Only a lower bound is checked, since a busy machine may run the event late. The clock is
    // read before start, so the measured span covers the whole delay.
    EXPECT_GE(ranAt - started, std::chrono::milliseconds(200));
}

TEST(TDelayedEvent, runsAfterTheCurrentHandlerAndReportsExceptions) {
    std::vector<QString> reported;
    // The reporter is global and refers to a local list, so it is taken out again before the list
    // goes out of scope.
    vcl::setExceptionReporter([&](const QString& message) { reported.push_back(message); });
    std::vector<int> order;
    auto* throwing = new TDelayedEvent(true);
    throwing->OnEvent = [&](QObject*) {
        order.push_back(2);
        throw std::runtime_error("handler failed");
    };
    throwing->start();
    auto* empty = new TDelayedEvent(true); // no event set: runs and calls nothing
    empty->start();
    // Reached before the event although start was called earlier and no delay is set: the event
    // runs from the event loop, which turns only in the wait below. Hence the order 1, 2.
    order.push_back(1);
    ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }));
    vcl::setExceptionReporter({});
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(reported.front().contains(QStringLiteral("handler failed")));
}

} // namespace
