#include "platform/vcl/ProgramEnd.h"

#include "platform/vcl/Button.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/Thread.h"
#include "platform/vcl/UiThread.h"
#include "testsupport/Waiting.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class EndProbeForm : public vcl::Form {
public:
    int shows = 0;
    int ends = 0;

protected:
    void FormShow() override { ++shows; }
    void FormEnded() override { ++ends; }
};

// Answers every window with OK in place of the user.
class AnsweringOk : public vcl::Prompts {
public:
    bool answerModal(vcl::Form& form) override {
        ++asked;
        form.setModalResult(vcl::mrOk);
        return true;
    }
    int asked = 0;
};

// The program's end comes while a window is open, as a termination signal brings it: the open
// window answers mrEnded, not the Cancel of a closed window, and a window asked for afterwards is
// neither shown nor answered by anyone. The request lasts for the rest of the process, hence an
// executable of its own.
TEST(ProgramEnd, ModalWindowsAnswerEndedOnceTheEndIsRequested) {
    EndProbeForm open;
    QTimer::singleShot(0, &open, [] {
        vcl::requestProgramEnd();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(open.showModal(), vcl::mrEnded);
    EXPECT_EQ(open.shows, 1);
    EXPECT_EQ(open.ends, 1);

    AnsweringOk answering;
    vcl::ScopedPrompts scope(answering);
    EndProbeForm later;
    EXPECT_EQ(later.showModal(), vcl::mrEnded);
    EXPECT_EQ(later.shows, 0);
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(later.ends, 1);
    EXPECT_EQ(answering.asked, 0);
}

// Once the end is requested no button, menu item or grid button starts a handler: a click that
// arrives during the end starts no flow in any window.
TEST(ProgramEnd, ClicksStartNothingOnceTheEndIsRequested) {
    vcl::requestProgramEnd();
    int handled = 0;
    vcl::Button button;
    button.OnClick = [&](QObject*) { ++handled; };
    vcl::MenuItem item;
    item.OnClick = [&](QObject*) { ++handled; };
    vcl::StringGrid grid;
    grid.setColCount(1);
    grid.setRowCount(2);
    grid.addButton(0, 1, 50, 18, QStringLiteral("Open..."), Qt::AlignHCenter);
    grid.OnButtonClick = [&](int, int) { ++handled; };

    button.click();
    item.trigger();
    grid.clickButton(0, 1);
    EXPECT_EQ(handled, 0);
}

// What a worker blocked in a driver's wait saw, shared with the test that outlives it.
struct BlockedRun {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool freeReturned = false;
    bool stoppedAtItsNextStep = false;
    bool callDropped = false;
    bool callRan = false;
    std::atomic<bool> ended{false};

    void set(bool BlockedRun::*flag) {
        {
            std::lock_guard lock(mutex);
            this->*flag = true;
        }
        changed.notify_all();
    }
    // Waits for the flag, at most `limit`; whether it is set.
    bool waitFor(bool BlockedRun::*flag, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return this->*flag; });
    }
};

// Stands for a worker inside a recorder call that waits until `released`.
class BlockedWorker : public vcl::Thread {
public:
    BlockedWorker(AtProgramEnd atProgramEnd, std::shared_ptr<BlockedRun> run)
        : vcl::Thread(atProgramEnd), run_(std::move(run)) {}
    ~BlockedWorker() override { waitFor(); }

protected:
    void Execute() override {
        run_->set(&BlockedRun::entered);
        run_->waitFor(&BlockedRun::released, std::chrono::hours(1));
        run_->stoppedAtItsNextStep = terminated();
        try {
            synchronize([run = run_] { run->callRan = true; });
        } catch (const vcl::UiCallDropped&) {
            run_->callDropped = true;
        }
        run_->ended = true;
    }

private:
    std::shared_ptr<BlockedRun> run_;
};

// During the end a worker blocked in a recorder's wait does not hold the program: freeing it
// returns while it is still blocked, and once its wait ends it stops at its next step and its call
// onto the user-interface thread is dropped. A worker that does not wait on a recorder goes on as
// before: the end is no stop for it, and its calls run.
TEST(ProgramEnd, AWorkerBlockedInARecorderWaitIsLeftRunning) {
    vcl::requestProgramEnd();
    EXPECT_FALSE(vcl::Thread::workersLeftRunning());

    auto blocked = std::make_shared<BlockedRun>();
    vcl::ThreadPtr<BlockedWorker> worker(new BlockedWorker(vcl::Thread::AtProgramEnd::StopAndLeave, blocked));
    worker->start();
    ASSERT_TRUE(blocked->waitFor(&BlockedRun::entered, std::chrono::seconds(120)));
    // Released once the free returned, or after a minute when it waits for the run.
    std::thread releaser([blocked] {
        blocked->waitFor(&BlockedRun::freeReturned, std::chrono::seconds(60));
        blocked->set(&BlockedRun::released);
    });
    worker.reset();
    const bool releasedBeforeTheFreeReturned =
        blocked->waitFor(&BlockedRun::released, std::chrono::seconds(0));
    blocked->set(&BlockedRun::freeReturned);
    releaser.join();
    EXPECT_FALSE(releasedBeforeTheFreeReturned) << "the free waited for the blocked run";
    EXPECT_TRUE(vcl::Thread::workersLeftRunning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return blocked->ended.load(); }));
    EXPECT_TRUE(blocked->stoppedAtItsNextStep);
    EXPECT_TRUE(blocked->callDropped);
    EXPECT_FALSE(blocked->callRan);

    auto waited = std::make_shared<BlockedRun>();
    vcl::ThreadPtr<BlockedWorker> ordinary(new BlockedWorker(vcl::Thread::AtProgramEnd::WaitForRun, waited));
    ordinary->start();
    ASSERT_TRUE(waited->waitFor(&BlockedRun::entered, std::chrono::seconds(120)));
    waited->set(&BlockedRun::released);
    ASSERT_TRUE(testsupport::waitUntil([&] { return waited->ended.load(); }));
    ordinary.reset();
    EXPECT_FALSE(waited->stoppedAtItsNextStep);
    EXPECT_TRUE(waited->callRan);
}

// A worker that waits on a recorder stops at its next step once the end is requested, by the
// request itself: nobody has freed or terminated it yet.
TEST(ProgramEnd, AWorkerThatWaitsOnARecorderStopsAtTheRequestItself) {
    vcl::requestProgramEnd();
    auto blocked = std::make_shared<BlockedRun>();
    vcl::ThreadPtr<BlockedWorker> worker(new BlockedWorker(vcl::Thread::AtProgramEnd::StopAndLeave, blocked));
    worker->start();
    ASSERT_TRUE(blocked->waitFor(&BlockedRun::entered, std::chrono::seconds(120)));
    blocked->set(&BlockedRun::released);
    ASSERT_TRUE(testsupport::waitUntil([&] { return blocked->ended.load(); }));
    EXPECT_TRUE(blocked->stoppedAtItsNextStep);
    worker.reset();
}

} // namespace
