/*
 * Runs the worker threads for reading, searching, finding and writing to their end and checks the
 * results they leave in their fields. Each test sets a worker's inputs, calls run(), and looks at
 * the worker after waitFor() has returned, so no field is read while the thread is busy. The
 * helper, finder and writer borrow a THartwatchReader that is never started and serves as their
 * way to the driver. Tables of cases over FakeHmoorApi cover the failures and the order of calls;
 * the last two tests repeat the main paths over hmoordrv and a simulated recorder.
 */
#include "recorders/HartwatchThreads.h"

#include "FakeHmoorApi.h"
#include "testsupport/SimulatedRecorders.h"

#include <cstring>
#include <gmock/gmock.h>
#include <thread>

namespace {

using ::testing::ElementsAre;

// Starts a worker and waits for its end on this (the user-interface) thread, which meanwhile
// runs the worker's closures.
void run(vcl::Thread& worker) {
    worker.start();
    worker.waitFor();
}

// --- Over a scripted driver ---------------------------------------------------------------------

class HartwatchThreadsFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const int clock[7] = {3, 5, 9, 2, 3, 1, 14};
        std::memcpy(api.settings.clock, clock, sizeof clock);
        api.settings.measurementCount = 2;
        // One value per log, 800 and 790, so a test can tell the logs apart by their content.
        api.logs = {FakeHmoorApi::log({0x20, 0x03}), FakeHmoorApi::log({0x16, 0x03})};
    }

    FakeHmoorApi api;
    RecordingSleeper sleeper;
    THartwatchReader device{api, sleeper}; // the helpers' driver object, never started
};

// logCount is left at its default, which stands for no logs, so the driver is not called even
// once.
TEST_F(HartwatchThreadsFakeTest, ReaderWithoutLogsIsDoneAtOnce) {
    THartwatchReader reader(api, sleeper);
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Done);
    EXPECT_TRUE(reader.logs.empty());
    EXPECT_TRUE(api.calls.empty());
}

TEST_F(HartwatchThreadsFakeTest, ReaderReadsEveryLog) {
    THartwatchReader reader(api, sleeper);
    reader.logCount = 2;
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Done);
    ASSERT_EQ(reader.logs.size(), 2u);
    EXPECT_EQ(reader.logs[0]->index, 1);
    EXPECT_THAT(*reader.logs[1]->rr, ElementsAre(790));
}

// Log 1 could be read, yet the reader gives it up as well: the result is all logs or none. The
// three pauses belong to the three tries for log 2.
TEST_F(HartwatchThreadsFakeTest, OneFailedLogLeavesNoLogs) {
    THartwatchReader reader(api, sleeper);
    reader.logCount = 2;
    api.brokenLogs = {2};
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Failed);
    EXPECT_TRUE(reader.logs.empty());
    EXPECT_THAT(sleeper.pauses, ElementsAre(1000, 1000, 1000));
}

// Failure counts are measured against the three tries of the device: 2 still ends in success, 3
// uses up all tries.
struct HelperCase {
    const char* name;
    int devices;
    int settingsFailures;
    int logCount;
    bool askWriteBack;
    int writeFailures;
    DeviceSearchOutcome outcome;
};

TEST_F(HartwatchThreadsFakeTest, HelperOutcomes) {
    const HelperCase cases[] = {
        {"no recorder", 0, 0, 2, false, 0, NoDeviceFound},
        {"settings unreadable", 1, 3, 2, false, 0, SearchFailed},
        {"no logs", 1, 0, 0, false, 0, NoMeasurements},
        {"logs", 1, 2, 2, false, 0, MeasurementsFound},
        {"written back", 1, 0, 2, true, 0, MeasurementsFound},
        {"write-back refused", 1, 0, 2, true, 3, SearchFailed},
    };
    for (const HelperCase& c : cases) {
        api.deviceCount = c.devices;
        api.settings.measurementCount = c.logCount;
        // Replaces the whole map, so failures that a case did not use up do not leak into the next
        // one.
        api.failuresLeft = {{"getDeviceSettings", c.settingsFailures},
                            {"setDeviceSettings", c.writeFailures}};
        api.written.clear();
        THartwatchHelper helper;
        helper.reader = &device;
        // A default id equals that of no running thread, so it stays different from this thread's
        // if the closure is not called.
        std::thread::id closureThread;
        helper.OnSettingsRead = [&](HartwatchSettings& settings, bool* writeBack) {
            closureThread = std::this_thread::get_id();
            // The change is made for every case but reaches the recorder only when writeBack is
            // set; the block written must then show 55.
            settings.shutdownMinutes = 55;
            *writeBack = c.askWriteBack;
        };
        run(helper);
        // The thread ends as Done even when the search fails; what happened is told by outcome
        // alone.
        EXPECT_EQ(helper.state(), vcl::Thread::Done) << c.name;
        EXPECT_EQ(helper.outcome, c.outcome) << c.name;
        // The closure is due only after the settings have been read, so not without a recorder and
        // not after three failed tries.
        const bool settingsRead = c.devices > 0 && c.settingsFailures < 3;
        // Tests two things at once: that the closure ran when it was due, and that it ran on this
        // waiting thread and not on the worker.
        EXPECT_EQ(closureThread == std::this_thread::get_id(), settingsRead) << c.name;
        // The fake keeps a block only from a successful write, so three refusals leave written
        // empty.
        EXPECT_EQ(api.written.size(), c.askWriteBack && c.writeFailures == 0 ? 1u : 0u) << c.name;
        if (!api.written.empty()) {
            EXPECT_EQ(api.written[0].shutdownMinutes, 55) << c.name;
        }
    }
}

TEST_F(HartwatchThreadsFakeTest, Finder) {
    for (int devices : {0, 1}) {
        api.deviceCount = devices;
        THartwatchReaderFinder finder;
        finder.reader = &device;
        run(finder);
        EXPECT_EQ(finder.state(), vcl::Thread::Done);
        EXPECT_EQ(finder.found, devices == 1);
    }
    // A finder that was given no reader must end normally and report nothing found.
    THartwatchReaderFinder withoutReader;
    run(withoutReader);
    EXPECT_FALSE(withoutReader.found);
}

// calls is the full expected sequence, with "closure" marking the callback. An empty
// expectedSerial switches the identity check off, and wrongRecorder separates a failed check from
// a failed driver call.
struct WriterCase {
    const char* name;
    bool write, erase;
    int writeFailures, removeFailures;
    bool result;
    std::vector<std::string> calls;
    const char* expectedSerial = "";
    bool wrongRecorder = false;
};

TEST_F(HartwatchThreadsFakeTest, WriterSteps) {
    const std::string get = "getDeviceSettings", set = "setDeviceSettings", remove = "removeMeasurements";
    // With a serial expected, the settings are read first to compare it, and a mismatch stops
    // before anything is written or erased. A refused write also prevents the erase, which would
    // otherwise remove logs after a failed step. The settings are read again after each successful
    // write or erase. The closure comes between write and erase, and is not called when no erase
    // follows. Asking for neither step gives a false result without a call.
    const WriterCase cases[] = {
        {"write and erase", true, true, 0, 0, true, {set, get, "closure", remove, get}},
        {"write refused", true, true, 3, 0, false, {set, set, set}},
        {"erase refused", true, true, 0, 1, false, {set, get, "closure", remove}},
        {"write only", true, false, 0, 0, true, {set, get}},
        {"erase only", false, true, 0, 0, true, {remove, get}},
        {"neither", false, false, 0, 0, false, {}},
        {"the recorder that was read",
         true,
         true,
         0,
         0,
         true,
         {get, set, get, "closure", remove, get},
         "HV0042"},
        {"another recorder answers", true, true, 0, 0, false, {get}, "HV0043", true},
        {"erase, the recorder read", false, true, 0, 0, true, {get, remove, get}, "HV0042"},
        {"erase, another recorder", false, true, 0, 0, false, {get}, "HV0043", true},
        {"erase, serial must match whole", false, true, 0, 0, false, {get}, "HV004", true},
    };
    // Seven bytes are the six characters and the terminator. The case with "HV004" is a mere
    // prefix of this serial and must not match.
    std::memcpy(api.settings.serial, "HV0042", 7);
    for (const WriterCase& c : cases) {
        api.calls.clear();
        api.failuresLeft = {{set, c.writeFailures}, {remove, c.removeFailures}};
        api.failureCode = 1;
        THartwatchReaderWriter writer;
        writer.reader = &device;
        writer.write = c.write;
        writer.erase = c.erase;
        writer.expectedSerial = QString::fromLatin1(c.expectedSerial);
        writer.OnSettingsWritten = [&](THartwatchReaderWriter* w) {
            EXPECT_EQ(w, &writer);
            // The marker goes into the driver's own list of calls, so its place among them is
            // compared as well.
            api.calls.push_back("closure");
        };
        run(writer);
        EXPECT_EQ(writer.state(), vcl::Thread::Done) << c.name;
        EXPECT_EQ(writer.result, c.result) << c.name;
        EXPECT_EQ(writer.wrongRecorder, c.wrongRecorder) << c.name;
        EXPECT_EQ(api.calls, c.calls) << c.name;
    }
}

// --- Over hmoordrv and a simulated recorder --------------------------------------------------------

TEST(HartwatchThreadsOverDriverTest, SearchReadAndErase) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    RecordingSleeper sleeper;
    THartwatchReader device(hmoorDriver(), sleeper);

    THartwatchHelper helper;
    helper.reader = &device;
    int logCount = 0;
    helper.OnSettingsRead = [&](HartwatchSettings& settings, bool* writeBack) {
        // The number of logs reaches this test through the closure and is handed to the separate
        // reader below.
        logCount = settings.logCount;
        settings.userName = "Written Back";
        *writeBack = true;
    };
    run(helper);
    EXPECT_EQ(helper.outcome, MeasurementsFound);
    EXPECT_EQ(helper.settings.serial, "HV004711");
    EXPECT_EQ(sim.recorder.state().userName, "Written Back");

    // A second object reads the logs of the recorder that the helper found through device; both
    // work on the same hmoorDriver().
    THartwatchReader reader(hmoorDriver(), sleeper);
    reader.logCount = logCount;
    run(reader);
    ASSERT_EQ(reader.state(), vcl::Thread::Done);
    ASSERT_EQ(reader.logs.size(), 2u);
    EXPECT_THAT(*reader.logs[0]->rr, ElementsAre(800, 790));
    EXPECT_EQ(reader.logs[1]->durationMs, 1830);
    EXPECT_EQ(reader.logs[1]->start, TDateTime::encode(2014, 3, 5, 9, 30));

    // Neither write nor expectedSerial is set, so the erase goes ahead without a comparison of
    // serials.
    THartwatchReaderWriter writer;
    writer.reader = &device;
    writer.erase = true;
    run(writer);
    EXPECT_TRUE(writer.result);
    EXPECT_TRUE(sim.recorder.state().measurements.empty());
    // One sleeper served all the workers, so an empty list shows that none of them had to repeat a
    // read or write.
    EXPECT_TRUE(sleeper.pauses.empty());
}

TEST(HartwatchThreadsOverDriverTest, DataThatNeverComesFailsTheRead) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    RecordingSleeper sleeper;
    THartwatchReader device(hmoorDriver(), sleeper);
    // The recorder is found before the faults are set, so the failure below comes from reading the
    // logs and not from the search.
    ASSERT_TRUE(device.findDevice());
    hmoorsim::Faults faults;
    // The simulator leaves this one command unanswered. The three pauses expected at the end are
    // the three tries of a single read.
    faults.ignoredCommands = {"CGD002"};
    sim.recorder.setFaults(faults);

    THartwatchReader reader(hmoorDriver(), sleeper);
    reader.logCount = 2;
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Failed);
    // As with the scripted driver, one unreadable log leaves the reader with none.
    EXPECT_TRUE(reader.logs.empty());
    EXPECT_THAT(sleeper.pauses, ElementsAre(1000, 1000, 1000));
}

} // namespace
