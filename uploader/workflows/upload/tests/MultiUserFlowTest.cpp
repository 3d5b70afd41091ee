/*
 * Drives MultiUserFlow from its start to its finish signal against the scripted fakes and compares
 * the exact order of events. Most tests set up the script, start the flow through run() or
 * loadMore(), drain the queue and then check the events, the window and the number of finish
 * signals. The flow object lives through all cases of a table, so each case has to bring its
 * sequence to an end before the next one starts. Where timing matters, checks are made before the
 * queue is drained.
 */
#include "FakeUpload.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

// The world is declared first because the fakes refer to it, and the flow last because it refers
// to the fakes; destruction runs the other way round, so the flow goes first.
class MultiUserFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The closures look into the world each time they are called, so they keep working after a
        // case assigns a new world to the same object. Deferred calls of the flow enter the same
        // queue as the fakes' continuations and keep their order among them.
        flow.setEnvironment({&services, &recorder, &dialogs, [this] { return world.script.askForDevice; },
                             [this](bool ask) { world.storedAskForDevice = ask; },
                             [this](MultiUserFlow::Closure call) { world.later(std::move(call)); }});
        flow.onProcessFinished = [this] {
            ++finished;
            world.log("finished");
        };
    }

    void run(int deviceType = 2) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after run() are still made.
        ASSERT_TRUE(flow.uploadFromDevice(deviceType));
        world.drain();
    }

    UploadWorld world;
    FakeView view{world};
    FakeRecorder recorder{world};
    FakeServices services{world};
    FakeDialogs dialogs{world};
    MultiUserFlow flow{view};
    int finished = 0;
};

const UploadDialogs::Association asPrepared{UploadChoice::UploadAsPrepared, 10, 100, QStringLiteral("AA-1")};

// One cycle from the association question to the end of the sequence, answered No to every
// further recorder.
TEST_F(MultiUserFlowTest, EachBranchOfTheFirstCycle) {
    // One row of the table: arrange changes the default script, events is the complete expected
    // log, and an empty assessmentId means that the upload must carry none.
    struct Case {
        const char* name;
        std::function<void(UploadWorld::Script&)> arrange;
        Events events;
        std::optional<std::int64_t> assessmentId = std::nullopt;
    };
    // The shared tail of a successful second-generation cycle. The order matters: statistics go
    // before the upload, and the erase comes only after the upload has completed, so the recorder
    // keeps its logs if a service call fails.
    const Events uploadAndFinish = {"statistics HW2-0042", "upload 2", "grid Carl",
                                    "completed",           "erase",    "show window"};
    // Takes the head by value and appends the tail to this copy, so the shared tail stays
    // unchanged for the other rows.
    auto then = [](Events head, const Events& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"as prepared: no person and no assessment question",
         [](UploadWorld::Script& s) { s.association = asPrepared; },
         {"association HW2-0042", "read for 10 AA-1", "statistics HW2-0042", "upload 2", "grid AA-1",
          "completed", "erase", "show window"},
         100},
        {"person without open assessments: no question", [](UploadWorld::Script&) {},
         then({"association HW2-0042", "person", "assessments of 12", "read for 12 Carl"}, uploadAndFinish)},
        {"one assessment, Yes: used without the selection",
         [](UploadWorld::Script& s) {
             // The only record gets id 300 from the fake, which is the id the upload must carry
             // although the selection window never opens.
             s.assessmentCount = 1;
             s.associateWithAssessment = true;
         },
         then({"association HW2-0042", "person", "assessments of 12", "associate?", "read for 12 Carl"},
              uploadAndFinish),
         300},
        {"one assessment, No: no assessment", [](UploadWorld::Script& s) { s.assessmentCount = 1; },
         then({"association HW2-0042", "person", "assessments of 12", "associate?", "read for 12 Carl"},
              uploadAndFinish)},
        {"several assessments, Yes: the chosen one",
         [](UploadWorld::Script& s) {
             s.assessmentCount = 3;
             s.associateWithAssessment = true;
             // The ids are 300, 301 and 302; picking the last shows that the window's answer is
             // used and not simply the first record.
             s.chosenAssessment = 302;
         },
         then({"association HW2-0042", "person", "assessments of 12", "associate?", "choose assessment of 3",
               "read for 12 Carl"},
              uploadAndFinish),
         302},
        {"assessment selection cancelled: nothing is read",
         [](UploadWorld::Script& s) {
             // chosenAssessment stays empty, so the fake selection answers as if cancelled and the
             // reading must not start.
             s.assessmentCount = 2;
             s.associateWithAssessment = true;
         },
         {"association HW2-0042", "person", "assessments of 12", "associate?", "choose assessment of 2",
          "another?", "finished"}},
        {"association cancelled",
         [](UploadWorld::Script& s) { s.association.choice = UploadChoice::Cancel; },
         {"association HW2-0042", "another?", "finished"}},
        {"person selection cancelled",
         [](UploadWorld::Script& s) { s.person.reset(); },
         {"association HW2-0042", "person", "another?", "finished"}},
        {"assessments request failed",
         [](UploadWorld::Script& s) { s.assessmentsFail = true; },
         {"association HW2-0042", "person", "assessments of 12", "service error", "another?", "finished"}},
        {"service busy for the assessments: a failure, not a hang",
         [](UploadWorld::Script& s) { s.busyOperation = "getAssessments"; },
         {"association HW2-0042", "person", "service error", "another?", "finished"}},
        {"stored measurements could not be fetched",
         [](UploadWorld::Script& s) { s.headersFail = true; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "service error",
          "another?", "finished"}},
        {"reading failed",
         [](UploadWorld::Script& s) { s.transferResult = 0; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "device message 0",
          "another?", "finished"}},
        {"reader cancelled",
         [](UploadWorld::Script& s) { s.transferResult = 2; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "another?", "finished"}},
        {"OK without logs: nothing stored, nothing erased",
         [](UploadWorld::Script& s) { s.logCount = 0; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl",
          "nothing loaded, nothing erased", "another?", "finished"}},
        {"OK without logs, the erase box not ticked",
         [](UploadWorld::Script& s) {
             s.logCount = 0;
             // Differs from the row before only in the erase box: with nothing to erase requested,
             // the message about the kept logs must not appear.
             s.eraseBox = false;
         },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "another?", "finished"}},
        {"statistics failed: no upload, no erase",
         [](UploadWorld::Script& s) { s.statisticsFail = true; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "statistics HW2-0042",
          "service error", "another?", "finished"}},
        {"upload failed: the logs stay, the question is still asked",
         [](UploadWorld::Script& s) { s.uploadFail = true; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "statistics HW2-0042",
          "upload 2", "service error", "another?", "finished"}},
        {"service busy for the upload: a failure, nothing erased",
         [](UploadWorld::Script& s) { s.busyOperation = "uploadRriData"; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "statistics HW2-0042",
          "service error", "another?", "finished"}},
        {"first generation: no statistics",
         [](UploadWorld::Script& s) { s.generation = 1; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "upload 2", "grid Carl",
          "completed", "erase", "show window"}},
        {"lifetime count 0: no statistics",
         [](UploadWorld::Script& s) { s.lifetimeMeasurements = 0; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "upload 2", "grid Carl",
          "completed", "erase", "show window"}},
        {"usage 0: no statistics",
         [](UploadWorld::Script& s) { s.usageSeconds = 0; },
         {"association HW2-0042", "person", "assessments of 12", "read for 12 Carl", "upload 2", "grid Carl",
          "completed", "erase", "show window"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to the same object keeps the references in the fakes and closures valid while
        // clearing the events, the queue and the script.
        world = UploadWorld();
        // This flag belongs to the recorder, not to the world, so the new world does not restore
        // it; without a selected recorder the serial number would be "-" and the expected events
        // would not match.
        recorder.selected_ = true;
        finished = 0;
        c.arrange(world.script);
        run(world.script.generation);
        EXPECT_EQ(world.events, c.events);
        EXPECT_FALSE(dialogs.progressShown);
        EXPECT_FALSE(flow.cycleRunning());
        EXPECT_TRUE(world.buttonsEnabled);
        // The window is shown only after a successful upload, so its state tells which of the two
        // endings applies: the sequence waits for the window's buttons, or it has already
        // finished.
        const bool uploadedOne = world.windowShown;
        EXPECT_EQ(flow.sequenceRunning(), uploadedOne) << "a sequence ends unless the window waits";
        // With an upload the finish signal must not have come yet; without one it must have come
        // exactly once.
        EXPECT_EQ(finished, uploadedOne ? 0 : 1);
        if (uploadedOne) {
            EXPECT_EQ(world.uploadedAssessmentId, c.assessmentId);
            EXPECT_EQ(world.uploadedDeviceName, QStringLiteral("HW2-0042"));
            // The recorder's versions are passed on unchanged: 1 and 25 for the second generation,
            // -1 and -1 for the first.
            EXPECT_EQ(world.uploadedMajor, world.script.generation == 2 ? 1 : -1);
            EXPECT_EQ(world.uploadedMinor, world.script.generation == 2 ? 25 : -1);
            EXPECT_EQ(world.gridRows, 2);
            // Ends the waiting sequence so that the next case can start. The finish signal is
            // deferred, so it is counted only after the queue is drained.
            EXPECT_TRUE(flow.close());
            world.drain();
            EXPECT_EQ(finished, 1);
        }
    }
    // Checked once after the loop, since the services object keeps the statuses of the last
    // accepted request across the worlds.
    EXPECT_EQ(services.statuses_, (std::vector<QString>{"None", "Some"}));
}

// The recorder's 40 measurements and 7200 seconds must arrive as they are, without conversion, and
// the upload must go to person 12 from the default script.
TEST_F(MultiUserFlowTest, StatisticsCarryTheRecorderCounts) {
    world.script.usageSeconds = 7200;
    world.script.lifetimeMeasurements = 40;
    run();
    EXPECT_EQ(world.statisticsCount, 40);
    EXPECT_EQ(world.statisticsUsage, 7200);
    EXPECT_EQ(world.uploadedUserId, 12);
}

TEST_F(MultiUserFlowTest, AnotherRecorderBeforeAnyUploadSearchesTheSameGeneration) {
    struct Case {
        const char* name;
        DeviceSearchOutcome outcome;
        Events events;
    };
    const Case cases[] = {
        {"found with logs: a new cycle",
         MeasurementsFound,
         {"association HW2-0042", "another?", "find 1", "association HW2-0042", "another?", "finished"}},
        {"none found",
         NoDeviceFound,
         {"association HW2-0042", "another?", "find 1", "device message 3", "another?", "finished"}},
        {"no logs",
         NoMeasurements,
         {"association HW2-0042", "another?", "find 1", "device message 1", "another?", "finished"}},
        {"search failed",
         SearchFailed,
         {"association HW2-0042", "another?", "find 1", "device message 0", "another?", "finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = UploadWorld();
        recorder.selected_ = true;
        finished = 0;
        // The association is cancelled in every cycle of the case, also after a successful search,
        // so no upload happens and the question about another recorder comes each time.
        world.script.association.choice = UploadChoice::Cancel;
        // One Yes, after which the fake answers No. That gives exactly one search and two
        // "another?" events in each case.
        world.script.anotherRecorder = {true};
        world.script.searches = {c.outcome};
        // Started with type 1 while the scripted recorder stays at its default, so "find 1" shows
        // that the search takes its type from the start call.
        run(1);
        EXPECT_EQ(world.events, c.events);
        EXPECT_EQ(finished, 1);
    }
}

// After the first upload the window waits for its buttons; later cycles change only the list.
TEST_F(MultiUserFlowTest, SecondCycleFromTheWindow) {
    // after lists only the events of the second cycle; stored is empty when the setting must not
    // be written, and rows counts the list after both cycles.
    struct Case {
        const char* name;
        bool askForDevice;
        UploadDialogs::ConnectAnswer connect;
        bool secondUploadFails;
        Events after;
        std::optional<bool> stored;
        int rows;
    };
    // Neither "show window" nor "another?" appears here: the window is already open, and from
    // there the user starts further recorders with its buttons.
    const Events cycle = {"find 2",           "association HW2-0042",
                          "person",           "assessments of 12",
                          "read for 12 Carl", "statistics HW2-0042",
                          "upload 2",         "grid Carl",
                          "completed",        "erase"};
    // The log ends with the service error: no row is added, nothing is erased, and no question
    // about another recorder follows.
    const Events failedCycle = {"find 2",           "association HW2-0042", "person",   "assessments of 12",
                                "read for 12 Carl", "statistics HW2-0042",  "upload 2", "service error"};
    // Puts the connect question in front, since it must be answered before the search begins.
    auto afterConnect = [](const Events& events) {
        Events all{"connect?"};
        all.insert(all.end(), events.begin(), events.end());
        return all;
    };
    const Case cases[] = {
        {.name = "asked, OK",
         .askForDevice = true,
         .connect = {true, false},
         .secondUploadFails = false,
         .after = afterConnect(cycle),
         .stored = true,
         .rows = 4},
        {.name = "asked, do not show again",
         .askForDevice = true,
         .connect = {true, true},
         .secondUploadFails = false,
         .after = afterConnect(cycle),
         .stored = false,
         .rows = 4},
        {.name = "asked, Cancel",
         .askForDevice = true,
         .connect = {false, false},
         .secondUploadFails = false,
         .after = {"connect?"},
         .stored = std::nullopt,
         .rows = 2},
        {.name = "not asked",
         .askForDevice = false,
         .connect = {},
         .secondUploadFails = false,
         .after = cycle,
         .stored = std::nullopt,
         .rows = 4},
        {.name = "the later upload fails: no question, the list stays",
         .askForDevice = false,
         .connect = {},
         .secondUploadFails = true,
         .after = failedCycle,
         .stored = std::nullopt,
         .rows = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = UploadWorld();
        recorder.selected_ = true;
        finished = 0;
        // The first cycle uploads the default 2 logs, so the list holds 2 rows before each case's
        // own step; a successful second cycle brings it to 4.
        run();
        ASSERT_TRUE(world.windowShown);
        // Drops the first cycle's events so that the comparison covers only what loadMore()
        // causes.
        world.events.clear();
        world.script.askForDevice = c.askForDevice;
        world.script.connect = c.connect;
        // Without an entry here the fake search would find no device and the second cycle would
        // never reach the association.
        world.script.searches = {MeasurementsFound};
        // Set only now, after the first upload has gone through, so that just the second one can
        // fail.
        world.script.uploadFail = c.secondUploadFails;
        flow.loadMore();
        // Checked before the queue is drained. Only the Cancel case expects a single event; there
        // no cycle has started and the buttons stay on, while in the others the search is still
        // waiting in the queue.
        EXPECT_EQ(world.buttonsEnabled, c.after.size() == 1) << "off while the cycle runs";
        world.drain();
        EXPECT_EQ(world.events, c.after);
        // After OK the stored value is the opposite of the tick: ticked stores false, not ticked
        // stores true. After Cancel, or without the question, nothing is stored.
        EXPECT_EQ(world.storedAskForDevice, c.stored);
        EXPECT_EQ(world.gridRows, c.rows);
        EXPECT_TRUE(world.windowShown);
        EXPECT_TRUE(world.buttonsEnabled);
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(flow.close());
        world.drain();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(world.windowShown);
    }
}

TEST_F(MultiUserFlowTest, FinishedFiresOnceAndOnlyAfterTheHandler) {
    world.script.association.choice = UploadChoice::Cancel;
    ASSERT_TRUE(flow.uploadFromDevice(2));
    EXPECT_FALSE(flow.uploadFromDevice(2)) << "a second start while a sequence runs";
    ASSERT_EQ(world.pending.size(), 1u);
    // Taken from the queue by hand because drain() would also run the deferred finish signal, and
    // the test could no longer see that it had not fired inside the handler.
    auto association = std::move(world.pending.front());
    world.pending.pop_front();
    association(); // answers Cancel, then No to another recorder
    EXPECT_EQ(finished, 0) << "fired inside the handler that ended the sequence";
    // The sequence already counts as over although its signal is still queued.
    EXPECT_FALSE(flow.sequenceRunning());
    world.drain();
    EXPECT_EQ(finished, 1);
    // Closing after the end must not queue a second signal.
    flow.close();
    world.drain();
    EXPECT_EQ(finished, 1);
}

TEST_F(MultiUserFlowTest, CloseIsRefusedWhileACycleRuns) {
    run();
    ASSERT_TRUE(world.windowShown);
    world.script.askForDevice = false;
    world.script.searches = {MeasurementsFound};
    // The search's continuation is now queued, so the cycle is running although nothing has been
    // drained.
    flow.loadMore();
    EXPECT_TRUE(flow.cycleRunning());
    EXPECT_FALSE(flow.close());
    flow.loadMore(); // ignored as well
    world.drain();
    // The first cycle started without a search, so the one "find 2" belongs to the first
    // loadMore(); a second would mean that the repeated call was accepted.
    EXPECT_EQ(std::count(world.events.begin(), world.events.end(), "find 2"), 1);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(flow.close());
    world.drain();
    EXPECT_EQ(finished, 1);
}

TEST_F(MultiUserFlowTest, ANewSequenceStartsWithAnEmptyList) {
    run();
    ASSERT_TRUE(flow.close());
    world.drain();
    // Closing leaves the rows in place, so the 0 below can come only from the new start.
    ASSERT_EQ(world.gridRows, 2);
    recorder.selected_ = true;
    world.script.association.choice = UploadChoice::Cancel;
    ASSERT_TRUE(flow.uploadFromDevice(2));
    // Holds before the queue is drained: the list is cleared inside the start call, not in a later
    // step.
    EXPECT_EQ(world.gridRows, 0);
    EXPECT_FALSE(flow.uploaded());
    world.drain();
    // One signal for each of the two sequences.
    EXPECT_EQ(finished, 2);
}

TEST_F(MultiUserFlowTest, LateAnswersAfterTheFlowWentDoNothing) {
    // The world and its fakes stand outside the inner block, so the queued association answer
    // still finds them after the flow has been destroyed.
    UploadWorld late;
    FakeView lateView{late};
    FakeRecorder lateRecorder{late};
    FakeServices lateServices{late};
    FakeDialogs lateDialogs{late};
    {
        MultiUserFlow gone{lateView};
        gone.setEnvironment({&lateServices, &lateRecorder, &lateDialogs, [] { return true; }, [](bool) {},
                             [&late](MultiUserFlow::Closure call) { late.later(std::move(call)); }});
        ASSERT_TRUE(gone.uploadFromDevice(2));
    }
    // Runs the answer that was queued for the destroyed flow. It would normally lead on to the
    // person selection, so a log with only the association event shows that it had no effect.
    late.drain();
    EXPECT_EQ(late.events, (Events{"association HW2-0042"}));
}

} // namespace
