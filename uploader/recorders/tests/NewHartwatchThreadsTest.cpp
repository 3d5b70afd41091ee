/*
 * Runs the readers, the writer and the eraser as real worker threads and checks their end state,
 * their results and what they leave on the recorders. The first group works through the driver on
 * simulated recorders; the second uses a fake driver that can fail a release or run a hook after a
 * chosen call. Inputs such as selectedIds and serials are set before the start, and results are
 * complete once waitFor returns. Progress calls arrive on the waiting thread, so a test can stop a
 * worker or change a recorder's faults from inside one.
 */
#include "recorders/NewHartwatchThreads.h"

#include "FakeHw2Api.h"
#include "shell/common/TCommon.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"

#include <gmock/gmock.h>
#include <thread>

namespace {

using ::testing::ElementsAre;

// waitFor also runs the worker's progress calls on the calling thread, so OnReadProgress fires
// inside this function.
void run(vcl::Thread& worker) {
    worker.start();
    worker.waitFor();
}

// Gives the beats a log should hold, since the reader drops zeros: {800, 0, 810} becomes {800,
// 810}.
std::vector<std::uint16_t> withoutZeros(std::vector<std::uint16_t> values) {
    values.erase(std::remove(values.begin(), values.end(), 0), values.end());
    return values;
}

// Progress reports as the user-interface thread saw them.
struct ProgressLog {
    std::vector<double> percents;
    bool allOnThisThread = true;

    // The returned function keeps a pointer to this object, which must therefore outlive the run.
    // It also remembers the thread that called recorder(), so call it on the thread that will wait
    // for the worker.
    TNewHartwatchReader::ReadProgress recorder(const std::function<void(double)>& then = {}) {
        const auto uiThread = std::this_thread::get_id();
        return [this, uiThread, then](double percent) {
            // One decimal is kept so that a third can be compared as 33.3.
            percents.push_back(std::round(percent * 10) / 10);
            allOnThisThread = allOnThisThread && std::this_thread::get_id() == uiThread;
            // Called after the value is recorded, so the report that triggers a stop or a fault is
            // still in percents.
            if (then)
                then(percent);
        };
    }
};

// --- Over HW2Driver and simulated recorders -------------------------------------------------------

TEST(NewHartwatchThreadsOverDriverTest, ReadsTheSelectedMeasurementsWithProgress) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW1234ABCDEF", {1001, 1002});
    TNewHartwatchReader reader;
    // The order differs from the recorder's, and 4242 is not on it: logs must follow this order,
    // and an unknown id is passed over without failing the run.
    reader.selectedIds = {1002, 4242, 1001};
    ProgressLog progress;
    reader.OnReadProgress = progress.recorder();
    run(reader);

    EXPECT_EQ(reader.state(), vcl::Thread::Done);
    // Progress counts selected ids, not logs: 1 of 3 gives 33.3, the unknown id brings no report
    // of its own, and the last one gives 100.
    EXPECT_THAT(progress.percents, ElementsAre(0, 33.3, 100));
    EXPECT_TRUE(progress.allOnThisThread);
    EXPECT_EQ(reader.progress, 100);
    ASSERT_EQ(reader.logs.size(), 2u);
    const auto measurements = recorder->measurements();
    for (std::size_t i = 0; i < 2; ++i) {
        const NewHartwatchLog& log = *reader.logs[i];
        // The selection reversed the recorder's order, so logs[0] belongs to measurements[1] and
        // logs[1] to measurements[0].
        const hw2sim::Measurement& source = measurements[i == 0 ? 1 : 0];
        EXPECT_EQ(log.id, source.id);
        EXPECT_EQ(*log.rr, withoutZeros(source.expected.beats)) << log.id;
        EXPECT_EQ(log.durationMs, rrSum(*log.rr));
        EXPECT_EQ(log.is14Bit ? log.acc16->size() : log.acc8->size(), source.expected.axes.size()) << log.id;
        EXPECT_TRUE(log.is14Bit ? log.acc8->empty() : log.acc16->empty());
    }
    EXPECT_FALSE(reader.logs[0]->is14Bit); // 1002 has 8-bit samples
    const auto& axes = measurements[0].expected.axes;
    ASSERT_FALSE(axes.empty());
    EXPECT_EQ(reader.logs[1]->acc16->front(), (AccData16bit{axes[0][0], axes[0][1], axes[0][2]}));
}

TEST(NewHartwatchThreadsOverDriverTest, TerminateKeepsTheLogsReadSoFar) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW1234ABCDEF", {1001, 1002, 1003});
    TNewHartwatchReader reader;
    reader.selectedIds = {1001, 1002, 1003};
    ProgressLog progress;
    reader.OnReadProgress = progress.recorder([&](double percent) {
        // The report of 0 comes before any log has been read, so the stop waits for the next one,
        // at 33.3.
        if (percent > 0)
            reader.terminate();
    });
    run(reader);
    // A terminated run ends as Done, not Failed; only the number of logs shows that it was cut
    // short.
    EXPECT_EQ(reader.state(), vcl::Thread::Done);
    EXPECT_THAT(progress.percents, ElementsAre(0, 33.3));
    ASSERT_EQ(reader.logs.size(), 1u);
    EXPECT_EQ(reader.logs[0]->id, 1001u);
}

TEST(NewHartwatchThreadsOverDriverTest, RefusedDownloadFailsTheRunAndKeepsEarlierLogs) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW1234ABCDEF", {1001, 1002});
    TNewHartwatchReader reader;
    reader.selectedIds = {1001, 1002};
    ProgressLog progress;
    reader.OnReadProgress = progress.recorder([&](double percent) {
        // The fault is set only after the first log is in, so it hits the second download. The
        // reports therefore end at 50, 1 of 2.
        if (percent > 0) {
            hw2sim::Faults faults;
            faults.refuse = {'5'};
            recorder->setFaults(faults);
        }
    });
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Failed);
    ASSERT_EQ(reader.logs.size(), 1u);
    EXPECT_EQ(reader.logs[0]->id, 1001u);
    EXPECT_THAT(progress.percents, ElementsAre(0, 50));
}

// A reader told the serial reads only that recorder: another one at the position, with a
// measurement of the same id, is neither listed nor read.
TEST(NewHartwatchThreadsOverDriverTest, ReaderReadsOnlyTheRecorderOfItsSerial) {
    SimulatedHw2Recorders sim;
    auto other = sim.addRecorder("HW0000000002", {1001});
    TNewHartwatchReader reader;
    reader.selectedIds = {1001};
    reader.expectedSerial = "HW0000000001";
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Failed);
    EXPECT_TRUE(reader.logs.empty());
    // The serial is compared before the list is requested, so the other recorder gets neither
    // command, although its measurement has the selected id.
    EXPECT_FALSE(hasReceived(*other, hw2command::listFirst));
    EXPECT_FALSE(hasReceived(*other, hw2command::readData));

    TNewHartwatchReader itsOwn;
    itsOwn.selectedIds = {1001};
    itsOwn.expectedSerial = "HW0000000002";
    run(itsOwn);
    EXPECT_EQ(itsOwn.state(), vcl::Thread::Done);
    EXPECT_EQ(itsOwn.logs.size(), 1u);
}

TEST(NewHartwatchThreadsOverDriverTest, UnpluggedRecorderFailsTheRun) {
    SimulatedHw2Recorders sim;
    // No recorder is added, so there is nothing at the reader's position. Unlike an unknown id,
    // that fails the run.
    TNewHartwatchReader reader;
    reader.selectedIds = {1001};
    run(reader);
    EXPECT_EQ(reader.state(), vcl::Thread::Failed);
    EXPECT_TRUE(reader.logs.empty());
}

TEST(NewHartwatchThreadsOverDriverTest, MultiReaderMarksAnUnreadableRecorder) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000001", {1001});
    auto broken = sim.addRecorder("HW0000000002", {2001});
    sim.addRecorder("HW0000000003", {3001, 3002});
    hw2sim::Faults faults;
    faults.refuseOpen = true;
    broken->setFaults(faults);

    TNewMultiHartwatchReader reader;
    run(reader);
    // One recorder that cannot be opened does not fail the pass. It keeps its entry with ok false,
    // so indexes in infos() still match the device positions.
    EXPECT_EQ(reader.state(), vcl::Thread::Done);
    ASSERT_EQ(reader.infos().size(), 3u);
    const std::vector<bool> ok = {reader.infos()[0]->ok, reader.infos()[1]->ok, reader.infos()[2]->ok};
    EXPECT_THAT(ok, ElementsAre(true, false, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.infos()[std::size_t(i)]->deviceIndex, i);
    EXPECT_EQ(reader.infos()[0]->info.serial, "HW0000000001");
    ASSERT_EQ(reader.infos()[2]->logs.size(), 2u);
    EXPECT_EQ(reader.infos()[2]->logs[1].id, 3002u);
    // Ticks do not fall from the first recorder to the third, but they can be equal when both are
    // read within the same tick.
    EXPECT_LE(reader.infos()[0]->tickCount, reader.infos()[2]->tickCount);
}

// The pass's records are handed out only once it has ended: while it is held in the second
// recorder's list there are none, though the worker has made the first one.
TEST(NewHartwatchThreadsOverDriverTest, MultiReaderHandsOutItsRecordsOnlyAtItsEnd) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000001", {1001});
    auto held = sim.addRecorder("HW0000000002", {2001});
    // Must come before the start, or the worker could get past this recorder before the checks
    // below.
    holdInItsList(*held);
    TNewMultiHartwatchReader reader;
    reader.start();
    // By the time this command reaches the second recorder, the pass is through with the first.
    // Without the wait, infos() could be empty merely because the worker had not begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hasReceived(*held, hw2command::readSettings); }));
    EXPECT_NE(reader.state(), vcl::Thread::Done);
    EXPECT_TRUE(reader.infos().empty());
    EXPECT_TRUE(reader.takeInfos().empty());

    // Removing the recorder ends the held call and lets the worker finish; its entry is then
    // marked as not ok, while the pass itself still ends as Done.
    sim.unplug("HW0000000002");
    reader.waitFor();
    ASSERT_EQ(reader.state(), vcl::Thread::Done);
    ASSERT_EQ(reader.infos().size(), 2u);
    EXPECT_FALSE(reader.infos()[1]->ok);
    // Hands the records over to the caller and leaves infos() empty.
    const TNewMultiHartwatchReader::Records taken = reader.takeInfos();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->info.serial, "HW0000000001");
    EXPECT_TRUE(reader.infos().empty());
}

TEST(NewHartwatchThreadsOverDriverTest, MultiWriterSetsClocksAndErasesOnlyWhatItMay) {
    SimulatedHw2Recorders sim;
    auto refusing = sim.addRecorder("HW0000000001", {1001});
    auto second = sim.addRecorder("HW0000000002", {2001});
    auto third = sim.addRecorder("HW0000000003", {3001});
    hw2sim::Faults faults;
    faults.refuse = {'d'};
    refusing->setFaults(faults);

    const HW2_DeviceTime clockOfThird = third->clock();

    TNewMultiHartwatchWriter writer;
    writer.serials = {"HW0000000001", "HW0000000002", "HW0000000099"};
    // These two times bracket the run. The recorder's clock has no milliseconds, so a clock set at
    // 10:00:00.700 reads 10:00:00.000; that is why the lower bound below allows almost a second.
    const TDateTime before = common().now();
    run(writer);
    const TDateTime after = common().now();
    EXPECT_EQ(writer.state(), vcl::Thread::Done);
    // One failure is the recorder that refuses, the other the listed serial that is not plugged
    // in. Neither keeps the writer from finishing or from handling the second recorder.
    EXPECT_EQ(writer.failureCount, 2);
    EXPECT_EQ(refusing->measurements().size(), 1u);
    EXPECT_TRUE(second->measurements().empty());
    EXPECT_EQ(third->measurements().size(), 1u); // another recorder than the one read
    // This recorder is not in serials, so its clock must stay as it was, along with its
    // measurements.
    EXPECT_EQ(clockToDateTime(third->clock()), clockToDateTime(clockOfThird));
    const auto clock = clockToDateTime(second->clock());
    ASSERT_TRUE(clock);
    // Set during the run, in whole seconds.
    EXPECT_GT(clock->toMilliseconds(), before.toMilliseconds() - 1000);
    EXPECT_LE(clock->toMilliseconds(), after.toMilliseconds());
}

// Each recorder is looked for by its serial when its turn comes: one that moved to another
// position is written there, one taken out is counted as failed, and the recorder now at a listed
// recorder's old position keeps its clock and its measurements.
TEST(NewHartwatchThreadsOverDriverTest, MultiWriterFindsEachRecorderBySerial) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000001", {1001});
    auto moved = sim.addRecorder("HW0000000002", {2001});
    // Unplugging before the next addRecorder moves HW0000000002 from position 1 to 0 and leaves
    // position 1 to the newcomer. A writer going by position would then hit the wrong recorder.
    sim.unplug("HW0000000001");
    auto stranger = sim.addRecorder("HW0000000003", {3001, 3002}); // at the moved one's old place
    const auto movedsClock = clockToDateTime(moved->clock());
    const auto strangersClock = clockToDateTime(stranger->clock());

    TNewMultiHartwatchWriter writer;
    writer.serials = {"HW0000000001", "HW0000000002"};
    run(writer);
    // Only the unplugged recorder counts as failed; the one that moved is found and written.
    EXPECT_EQ(writer.failureCount, 1);
    EXPECT_TRUE(moved->measurements().empty());
    EXPECT_NE(clockToDateTime(moved->clock()), movedsClock);
    EXPECT_EQ(stranger->measurements().size(), 2u);
    EXPECT_EQ(clockToDateTime(stranger->clock()), strangersClock);
}

// --- Over a scripted driver: what the simulated recorders cannot produce -----------------------

TEST(NewHartwatchThreadsFakeTest, DriverReleaseFailures) {
    FakeHw2Api api;
    api.devices = {FakeHw2Api::device("HW0000000001")};
    api.devices[0].measurements = {FakeHw2Api::measurement(1001, {800, 0, 810}, 8)};
    api.devices[0].measurements[0].samples = {{-200, 5, 300, {}, 0}};

    TNewHartwatchReader clean(api);
    clean.selectedIds = {1001};
    run(clean);
    ASSERT_EQ(clean.state(), vcl::Thread::Done);
    EXPECT_THAT(*clean.logs[0]->rr, ElementsAre(800, 810));
    EXPECT_EQ(clean.logs[0]->durationMs, 1610);
    EXPECT_EQ(clean.logs[0]->acc8->front(), (AccData8bit{-128, 5, 127}));

    // A log is kept only if its downloaded data was released, so this failure leaves logs empty.
    api.freeDataResult = 0;
    TNewHartwatchReader dataNotReleased(api);
    dataNotReleased.selectedIds = {1001};
    run(dataNotReleased);
    EXPECT_EQ(dataNotReleased.state(), vcl::Thread::Failed);
    EXPECT_TRUE(dataNotReleased.logs.empty());

    api.freeDataResult = 1;
    // Failing to release the list also fails the run, but the log already read stays.
    api.freeInfosResult = 0;
    TNewHartwatchReader listNotReleased(api);
    listNotReleased.selectedIds = {1001};
    run(listNotReleased);
    EXPECT_EQ(listNotReleased.state(), vcl::Thread::Failed);
    EXPECT_EQ(listNotReleased.logs.size(), 1u);

    api.freeInfosResult = 1;
    // A sample count without an array is refused by fillFromMeasurementData, which fails the run.
    api.nullSamplesWithCount = true;
    TNewHartwatchReader samplesMissing(api);
    samplesMissing.selectedIds = {1001};
    run(samplesMissing);
    EXPECT_EQ(samplesMissing.state(), vcl::Thread::Failed);
    EXPECT_THAT(api.calls(), ::testing::Contains("freeData"));
}

// A terminate request, as the program's end brings one to these workers, stops a run before its
// next driver call: the pass reads no further recorder, the writer neither erases the recorder
// whose clock it set nor goes on to the next, and the eraser erases nothing after its
// connection test.
TEST(NewHartwatchThreadsFakeTest, TerminateStopsTheRunBeforeItsNextDriverCall) {
    // make builds the worker for a given driver because each case gets a fresh fake. calls is the
    // complete list of driver calls expected, ending with stopAfter.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<vcl::Thread>(FakeHw2Api&)> make;
        const char* stopAfter;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"multi-device pass",
         [](FakeHw2Api& api) { return std::make_unique<TNewMultiHartwatchReader>(api); },
         "status",
         {"count", "status"}},
        {"multi-device writer",
         [](FakeHw2Api& api) {
             auto writer = std::make_unique<TNewMultiHartwatchWriter>(api);
             writer->serials = {"HW0000000001", "HW0000000002"};
             return writer;
         },
         "setTime",
         {"count", "status", "setTime"}},
        {"eraser",
         [](FakeHw2Api& api) {
             auto eraser = std::make_unique<TNewHartwatchEraser>(api, 0, "HW0000000001");
             // Makes getSettings the first driver call, the connection test after which the eraser
             // is stopped.
             eraser->readSettingsFirst = true;
             return eraser;
         },
         "getSettings",
         {"getSettings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHw2Api api;
        api.devices = {FakeHw2Api::device("HW0000000001"), FakeHw2Api::device("HW0000000002")};
        api.devices[0].measurements = {FakeHw2Api::measurement(1001, {800})};
        api.devices[1].measurements = {FakeHw2Api::measurement(2001, {800})};
        std::unique_ptr<vcl::Thread> worker = c.make(api);
        // The stop is requested from within the driver call itself, so the outcome does not depend
        // on how the threads are timed.
        api.afterCall = [&](const std::string& call) {
            if (call == c.stopAfter)
                worker->terminate();
        };
        run(*worker);
        EXPECT_EQ(api.calls(), c.calls);
        // Each recorder began with one measurement, so a total of 2 means that nothing was erased.
        EXPECT_EQ(api.devices[0].measurements.size() + api.devices[1].measurements.size(), 2u);
    }
}

TEST(NewHartwatchThreadsFakeTest, FreeingAStartedReaderEndsItsRunFirst) {
    FakeHw2Api api;
    api.devices = {FakeHw2Api::device("HW0000000001")};
    // Fifty measurements make it likely that the run is still going when the reader is freed.
    for (std::uint32_t id = 1; id <= 50; ++id)
        api.devices[0].measurements.push_back(FakeHw2Api::measurement(id, {800}));
    auto reader = std::make_unique<TNewHartwatchReader>(api);
    for (std::uint32_t id = 1; id <= 50; ++id)
        reader->selectedIds.push_back(id);
    // Even an empty handler makes the worker hand its reports to this thread. If freeing the
    // reader merely blocked, worker and test could wait for each other for ever.
    reader->OnReadProgress = [](double) {};
    reader->start();
    reader.reset(); // waits, running the progress calls meanwhile
    SUCCEED();
}

} // namespace
