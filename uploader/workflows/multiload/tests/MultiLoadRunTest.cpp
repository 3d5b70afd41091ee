/*
 * Drives whole MultiLoadRun runs against simulated recorders, with the service, merge options and
 * view replaced by doubles that record what they are told. A test plugs in recorders, builds a run
 * with environment(), and lets runToEnd start it and wait until the view hears of the end. It then
 * compares calls, shown texts, files on disk and the logs left on the recorders. Tests that run
 * several cases replace the view, and where needed the services, before each case, because the
 * outcome and the recorded calls would otherwise carry over. Hooks in the doubles let a test step
 * in at a set moment, such as unplugging a recorder or aborting during a save.
 */
#include "workflows/multiload/MultiLoadRun.h"

#include "files/SdfReader.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchDevice.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"
#include "webservice/ServerRecords.h"
#include "workflows/multiload/LoadServices.h"
#include "workflows/multiload/tests/RecorderFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace multiload;
using testing::ElementsAre;
using namespace multiloadtest;

namespace {

// Holds copies of what the pointers referred to during the call, so a test can look at them after
// the run has ended. Fields a call does not carry stay at their defaults.
struct Call {
    std::string name;
    QString device;
    std::int64_t userId = 0;
    std::optional<std::int64_t> assessmentId;
    std::vector<IbiDataElement> logs;
};

// The online calls as the service would see them, answered after the current handler.
class RecordingServices : public LoadServices {
public:
    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override {
        calls.push_back({"headers", {}, userId, {}, {}});
        // The hook runs while the first recorder's headers are being asked for, before the answer
        // is posted, so a test can change the recorders at that moment.
        if (onHeaders)
            onHeaders();
        // The same durations are given for whichever person is asked about.
        for (std::int64_t sum : heldDurations) {
            headers->push_back(new RriHeader);
            headers->back()->dataSum = sum;
        }
        return answer(std::move(onSuccess), std::move(onFailure));
    }
    bool setSomeDeviceStatistics(const QString* deviceName, const int*, const std::int64_t*,
                                 Continuation onSuccess, Continuation onFailure) override {
        calls.push_back({"statistics", *deviceName, 0, {}, {}});
        return answer(std::move(onSuccess), std::move(onFailure));
    }
    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int, int, const std::vector<IbiDataElement>* logs,
                       Continuation onSuccess, Continuation onFailure) override {
        // A null assessmentId is recorded as an empty optional, which keeps "no assessment" apart
        // from an assessment with the number 0.
        calls.push_back({"upload", *deviceName, *userId,
                         assessmentId ? std::optional(*assessmentId) : std::nullopt, *logs});
        if (onUpload)
            onUpload(*deviceName);
        return answer(std::move(onSuccess), std::move(onFailure));
    }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const Call& c : calls)
            list.push_back(c.name);
        return list;
    }
    std::vector<Call> uploads() const {
        std::vector<Call> list;
        for (const Call& c : calls) {
            if (c.name == "upload")
                list.push_back(c);
        }
        return list;
    }

    std::vector<Call> calls;
    std::vector<std::int64_t> heldDurations;
    // Counts all calls from 0. With headers, statistics and upload per recorder, 2 is the first
    // recorder's upload and 5 the second's; -1 matches none.
    int failCall = -1; // index into calls that fails
    std::function<void()> onHeaders;
    std::function<void(const QString& device)> onUpload;

private:
    // The call has already been recorded, so its index is the size less one. The answer is posted
    // instead of called, so the run's continuation does not run inside the very call that started
    // it.
    bool answer(Continuation onSuccess, Continuation onFailure) {
        const bool fail = int(calls.size()) - 1 == failCall;
        vcl::postToUiThread(fail ? std::move(onFailure) : std::move(onSuccess));
        return true;
    }
};

// Keeps the merge setting in memory, starting with ask, so the view is questioned unless a run
// changes it. The limit of 300000 ms lies above the two-minute gaps used in the tests.
class StoredMergeOptions : public MergeOptions {
public:
    TDateTime mergeTimeLimit() override { return TDateTime::fromMilliseconds(5 * 60 * 1000); }
    int useMergeTool() override { return use; }
    void setUseMergeTool(int value) override { use = value; }
    int use = ask;
};

class RecordingView : public LoadView {
public:
    void showCurrentDevice(int index, int count, const QString& serial) override {
        // The index counts from 0 and the text from 1: index 0 of 2 gives "HWAAAA000001 1/2".
        devices.push_back(serial + " " + QString::number(index + 1) + "/" + QString::number(count));
        shown.push_back(devices.back());
    }
    void showOverallProgress(int position) override { overall.push_back(position); }
    void showStepProgress(double percent) override {
        if (onStepProgress)
            onStepProgress(percent);
    }
    void showStepMark(LoadStep step, StepMark mark) override {
        marks.push_back({step, mark});
        if (onStepMark)
            onStepMark(step, mark);
    }
    void showDeviceMessage(const QString& textId, const QString& serial, MessageKind, int count) override {
        // A count of 0 is left out, so messages without a number end with the serial.
        message(textId + " " + serial + (count ? " " + QString::number(count) : QString()));
    }
    void showServiceError() override { message("service error"); }
    void showCompletion(const QString& textId) override { message(textId); }
    // Answers at once with the value the test has set and notes the question in shown, which puts
    // it in order with the messages.
    MergeAnswer askMerge(TDateTime) override {
        ++mergeQuestions;
        shown.push_back("merge");
        return mergeAnswer;
    }
    // Ends the wait in runToEnd; an outcome left from an earlier run would end that wait too
    // early.
    void runEnded(RunOutcome result) override { outcome = result; }

    void message(const QString& text) {
        messages.push_back(text);
        shown.push_back(text);
    }

    // What the user sees, in order: current devices, merge questions and messages.
    QStringList shown;
    std::function<void(LoadStep, StepMark)> onStepMark;
    std::function<void(double)> onStepProgress;
    QStringList devices;
    std::vector<int> overall;
    std::vector<std::pair<LoadStep, StepMark>> marks;
    QStringList messages;
    MergeAnswer mergeAnswer;
    int mergeQuestions = 0;
    std::optional<RunOutcome> outcome;
};

class MultiLoadRunTest : public testing::Test {
protected:
    // Plugs in the recorder first and then adds its logs. The order of plugging in gives the index
    // that measurementCount takes later.
    std::shared_ptr<hw2sim::Recorder> recorder(const std::string& serial,
                                               const std::vector<hw2sim::Measurement>& measurements) {
        auto r = sim.plugIn(serial);
        for (const hw2sim::Measurement& m : measurements)
            r->addMeasurement(m);
        return r;
    }

    // The pointers lead to members of the fixture, so a run may use them for the length of a test.
    // Callers change single entries of the returned copy, such as the poll interval or the
    // services.
    MultiLoadRun::Environment environment() {
        MultiLoadRun::Environment e;
        e.api = &hw2Driver();
        e.services = &services;
        e.mergeOptions = &mergeOptions;
        e.exportRRFiles = [this] { return exportRRFiles; };
        // Creates the named folder below the temporary one, so backups of person 41 can be found
        // under "Person 41".
        e.backupFolder = [this](const QString& name, std::int64_t) {
            QDir(backups.path()).mkpath(name);
            return QDir(backups.path()).filePath(name);
        };
        e.pollIntervalMs = 10;
        return e;
    }

    // afterStart runs right after start() returns and before any waiting, which is where a test
    // can abort early. If the wait runs out, the expectation fails and Aborted is returned; a case
    // that expects Aborted therefore still fails on a timeout.
    RunOutcome runToEnd(MultiLoadRun& run, std::vector<RecorderLoadItem> items,
                        const std::function<void()>& afterStart = {}) {
        run.start(std::move(items));
        if (afterStart)
            afterStart();
        EXPECT_TRUE(testsupport::waitUntil([&] { return view.outcome.has_value(); }));
        return view.outcome.value_or(RunOutcome::Aborted);
    }

    // Opens its own device object, so the count comes from the simulated recorder and not from
    // anything the run has kept.
    static int measurementCount(int index) {
        return NewHartwatchDevice(hw2Driver()).getMeasurementCount(index);
    }

    // Sorted by name, so the expected lists can be written in a fixed order.
    QStringList files(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    SimulatedHw2Recorders sim;
    RecordingServices services;
    StoredMergeOptions mergeOptions;
    RecordingView view;
    QTemporaryDir backups;
    bool exportRRFiles = true;
};

} // namespace

TEST_F(MultiLoadRunTest, OnlineUploadsEachRecordersChosenLogsToItsPersonAndKeepsTheLogs) {
    recorder("HWAAAA000001", {measurement(1, 9, 0), measurement(2, 13, 0)});
    recorder("HWBBBB000002", {measurement(5, 10, 0)});
    MultiLoadRun run(LoadMode::Online, view, environment());

    // The first recorder holds logs 1 and 2, but only 2 is chosen, and its start is moved from
    // 13:00 to 14:30. The persons are 41 with assessment 7, and 42 with none.
    const RunOutcome outcome = runToEnd(
        run, {item("HWAAAA000001", {{2, at(14, 30)}}, 41, 7), item("HWBBBB000002", {{5, at(10, 0)}}, 42)});

    EXPECT_EQ(outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(run.succeeded());
    // One recorder's three calls are finished before the next one's begin.
    EXPECT_THAT(services.names(),
                ElementsAre("headers", "statistics", "upload", "headers", "statistics", "upload"));
    const auto uploads = services.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].device, "HWAAAA000001");
    EXPECT_EQ(uploads[0].userId, 41);
    EXPECT_EQ(uploads[0].assessmentId, 7);
    ASSERT_EQ(uploads[0].logs.size(), 1u);
    EXPECT_EQ(uploads[0].logs[0].start.toMilliseconds(), at(14, 30).toMilliseconds()); // edited start
    // The beats are those recorded at 13:00: an edited start changes the time and leaves the
    // series alone.
    EXPECT_EQ(*uploads[0].logs[0].rr, beatsOf(measurement(2, 13, 0)));
    EXPECT_EQ(uploads[1].userId, 42);
    EXPECT_FALSE(uploads[1].assessmentId.has_value());
    // The backup names carry the edited start as day, month, year and time, and cover the chosen
    // log only.
    EXPECT_THAT(files(backups.filePath("Person 41")),
                ElementsAre("_05_03_2024_14_30_00.csv.zip", "_05_03_2024_14_30_00.sdf"));
    EXPECT_THAT(view.messages, ElementsAre("form_multi_device_upload_text40"));
    EXPECT_THAT(view.devices, ElementsAre("HWAAAA000001 1/2", "HWBBBB000002 2/2"));
    // Both logs are still on the first recorder, the one not chosen as well as the one uploaded.
    EXPECT_EQ(measurementCount(0), 2);
    EXPECT_EQ(measurementCount(1), 1);
}

TEST_F(MultiLoadRunTest, OnlineEndsWithARowStateForEveryFault) {
    // What happens to the second recorder before it is read.
    enum class Second { Stays, Unplugged, Swapped };
    // Each case combines a failing call, a change to the second recorder and an early abort with
    // the outcome, the uploads that got through and the texts the user sees.
    struct Case {
        const char* name;
        int failCall; // service call that fails
        Second second;
        bool abortAtStart;
        RunOutcome outcome;
        std::vector<QString> uploaded;
        QStringList shown;
    };
    const Case cases[] = {
        {"upload fault on the second recorder",
         5,
         Second::Stays,
         false,
         RunOutcome::ServiceFailed,
         {"HWAAAA000001"},
         {"HWAAAA000001 1/2", "HWBBBB000002 2/2", "service error"}},
        // The second recorder is read while the first one's backups are written.
        {"upload fault on the first recorder",
         2,
         Second::Stays,
         false,
         RunOutcome::ServiceFailed,
         {},
         {"HWAAAA000001 1/2", "service error"}},
        {"second recorder unplugged after set-up",
         -1,
         Second::Unplugged,
         false,
         RunOutcome::RecorderFailed,
         {"HWAAAA000001"},
         {"HWAAAA000001 1/2", "HWBBBB000002 2/2", "form_multi_device_upload_text35 HWBBBB000002"}},
        // Another recorder at its position is not read: nothing of it goes under the second's serial.
        {"second recorder swapped after set-up",
         -1,
         Second::Swapped,
         false,
         RunOutcome::RecorderFailed,
         {"HWAAAA000001"},
         {"HWAAAA000001 1/2", "HWBBBB000002 2/2", "form_multi_device_upload_text35 HWBBBB000002"}},
        {"headers fail",
         0,
         Second::Stays,
         false,
         RunOutcome::ServiceFailed,
         {},
         {"HWAAAA000001 1/2", "service error"}},
        {"abort during the first read",
         -1,
         Second::Stays,
         true,
         RunOutcome::Aborted,
         {},
         {"HWAAAA000001 1/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHw2Recorders recorders;
        recorders.simulator.addRecorder("HWAAAA000001")->addMeasurement(measurement(1, 9, 0));
        recorders.simulator.addRecorder("HWBBBB000002")->addMeasurement(measurement(5, 10, 0));
        // Has to come before failCall and onHeaders are set, as it clears both.
        services = RecordingServices();
        services.failCall = c.failCall;
        if (c.second != Second::Stays)
            services.onHeaders = [&, done = false]() mutable {
                // The hook is called for each header request; the exchange makes the change happen
                // at the first one only.
                if (std::exchange(done, true))
                    return;
                recorders.simulator.removeRecorder("HWBBBB000002");
                // The newcomer has a log with the same id and times, so the serial is all that
                // tells it from the expected recorder.
                if (c.second == Second::Swapped)
                    recorders.simulator.addRecorder("HWCCCC000003")->addMeasurement(measurement(5, 10, 0));
            };
        view = RecordingView();
        MultiLoadRun run(LoadMode::Online, view, environment());

        const RunOutcome outcome = runToEnd(
            run, {item("HWAAAA000001", {{1, at(9, 0)}}, 41), item("HWBBBB000002", {{5, at(10, 0)}}, 42)},
            [&] {
                if (c.abortAtStart)
                    run.abort();
            });

        EXPECT_EQ(outcome, c.outcome);
        EXPECT_FALSE(run.succeeded());
        std::vector<QString> uploaded;
        for (std::size_t i = 0; i < services.calls.size(); ++i) {
            // The service double records an upload before it fails it, so the failing call is left
            // out of the list of successful ones.
            if (services.calls[i].name == "upload" && int(i) != c.failCall)
                uploaded.push_back(services.calls[i].device);
        }
        EXPECT_EQ(uploaded, c.uploaded);
        EXPECT_EQ(view.shown, c.shown);
        EXPECT_EQ(run.stage(), LoadStage::Ended);
        // Whatever went wrong, the first recorder still has its log.
        EXPECT_EQ(NewHartwatchDevice(hw2Driver()).getMeasurementCount(0), 1);
    }
}

TEST_F(MultiLoadRunTest, OnlineMergesLogsTwoMinutesApartOnYesAndSkipsWhatThePersonHolds) {
    // 200 beats of about 800 ms: the first ends near 9:02:40, the second starts two minutes later.
    recorder("HWAAAA000001", {measurement(1, 9, 0), measurement(2, 9, 4, 40)});
    // The second recorder's log is the one the person is said to hold already, so it is read but
    // not uploaded.
    recorder("HWBBBB000002", {measurement(5, 10, 0)});
    view.mergeAnswer = {true, false};
    const auto held = beatsOf(measurement(5, 10, 0));
    // Held measurements are recognised by their length, so the sum of the beats stands for the
    // whole log. The 64-bit start value makes the sum 64-bit too; about 160000 ms would not fit
    // the 16 bits of a beat.
    services.heldDurations = {std::accumulate(held.begin(), held.end(), std::int64_t(0))};
    MultiLoadRun run(LoadMode::Online, view, environment());

    const RunOutcome outcome = runToEnd(run, {item("HWAAAA000001", {{1, at(9, 0)}, {2, at(9, 4, 40)}}, 41),
                                              item("HWBBBB000002", {{5, at(10, 0)}}, 42)});

    EXPECT_EQ(outcome, RunOutcome::Succeeded);
    EXPECT_EQ(view.mergeQuestions, 1);
    const auto uploads = services.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].logs.size(), 1u);
    // Each log lasts about 160000 ms. The merged one is longer than both together, because the
    // pause of two minutes counts as well.
    EXPECT_GT(uploads[0].logs[0].duration, 2 * 160000);
    EXPECT_THAT(view.messages, ElementsAre("form_multi_device_upload_text37 HWBBBB000002",
                                           "form_multi_device_upload_text40"));
}

TEST_F(MultiLoadRunTest, OfflineWritesFilesPerLogIntoEachRowsFolder) {
    // Two logs of one recorder start in the same second: neither file replaces the other.
    recorder("HWAAAA000001", {measurement(1, 9, 0), measurement(2, 13, 0, 0, 200, false)});
    recorder("HWBBBB000002", {measurement(5, 10, 0, 0, 200, false)});
    QTemporaryDir first, second;
    // Log 2 was recorded at 13:00 but gets the start 9:00 here, which makes both names equal and
    // forces the suffix _2.
    auto a = item("HWAAAA000001", {{1, at(9, 0)}, {2, at(9, 0)}});
    a.path = first.filePath("group_a");
    auto b = item("HWBBBB000002", {{5, at(10, 0)}});
    b.path = second.filePath("group_b");
    MultiLoadRun::Environment e = environment();
    // An offline run has to get by without any services object.
    e.services = nullptr;
    MultiLoadRun run(LoadMode::Offline, view, e);

    EXPECT_EQ(runToEnd(run, {a, b}), RunOutcome::Succeeded);

    EXPECT_THAT(files(first.path()),
                ElementsAre("group_a_05_03_2024_09_00_00.csv.zip", "group_a_05_03_2024_09_00_00.sdf",
                            "group_a_05_03_2024_09_00_00_2.csv.zip", "group_a_05_03_2024_09_00_00_2.sdf"));
    EXPECT_THAT(files(second.path()),
                ElementsAre("group_b_05_03_2024_10_00_00.csv.zip", "group_b_05_03_2024_10_00_00.sdf"));
    struct Readback {
        QString file;
        std::uint32_t id;
        int hour;
    };
    // Reads the files back to prove which log went where: the plain name holds log 1, recorded at
    // 9:00, and the one with _2 holds log 2, recorded at 13:00.
    for (const Readback& r : {Readback{first.filePath("group_a_05_03_2024_09_00_00.sdf"), 1, 9},
                              Readback{first.filePath("group_a_05_03_2024_09_00_00_2.sdf"), 2, 13},
                              Readback{second.filePath("group_b_05_03_2024_10_00_00.sdf"), 5, 10}}) {
        SCOPED_TRACE(r.file.toStdString());
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        ASSERT_EQ(SdfReader::parseSdfFile(r.file, start, rr, notes), 0);
        // Log 1 was made with the fixture's default, the other two with false, and the expected
        // beats have to be built with the same flag.
        const bool fourteenBit = r.id == 1;
        EXPECT_EQ(rr, beatsOf(measurement(r.id, r.hour, 0, 0, 200, fourteenBit)));
    }
    EXPECT_TRUE(services.calls.empty());
    // The bar starts at 1 and moves once for each recorder read and once for each saved: 1 + 2 * 2
    // = 5 at the end.
    EXPECT_EQ(view.overall, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_THAT(view.messages, ElementsAre("form_multi_offline_text10"));
    EXPECT_EQ(measurementCount(0), 2);
}

TEST_F(MultiLoadRunTest, OfflineReportsARowThatCouldNotBeSavedAndGoesOn) {
    struct Case {
        const char* name;
        QString firstPath;
    };
    QTemporaryDir folder;
    // A file where the folder should be cannot be written into, whoever runs the test.
    const QString notAFolder = folder.filePath("not-a-folder");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Three ways in which the first row cannot be saved: the folder does not exist, a file stands
    // in its place, or the prefix is refused.
    const Case cases[] = {
        {"missing folder", folder.filePath("missing/prefix")},
        {"unwritable folder", notAFolder + "/prefix"},
        {"prefix with a separator", folder.filePath("a\\b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHw2Recorders recorders;
        recorders.simulator.addRecorder("HWAAAA000001")->addMeasurement(measurement(1, 9, 0));
        recorders.simulator.addRecorder("HWBBBB000002")->addMeasurement(measurement(5, 10, 0));
        view = RecordingView();
        auto a = item("HWAAAA000001", {{1, at(9, 0)}});
        a.path = c.firstPath;
        QTemporaryDir good;
        auto b = item("HWBBBB000002", {{5, at(10, 0)}});
        b.path = good.filePath("ok");
        MultiLoadRun run(LoadMode::Offline, view, environment());

        EXPECT_EQ(runToEnd(run, {a, b}), RunOutcome::SaveFailed);

        EXPECT_FALSE(run.succeeded());
        // The 2 counts files: one log would have given an .sdf and a .csv.zip.
        EXPECT_THAT(view.messages, ElementsAre("form_multi_offline_save_failed HWAAAA000001 2"));
        // The second row is saved in full although the first one failed.
        EXPECT_EQ(files(good.path()).size(), 2u);
        // Neither the missing folder nor a partial file has been created.
        EXPECT_THAT(files(folder.path()), ElementsAre("not-a-folder"));
    }
}

// The workers announce their end: the run goes through, also to a recorder read while the one
// before was saved, and an abort ends it, even when its timer would not tick for an hour.
TEST_F(MultiLoadRunTest, WorkersAnnounceTheirEndWithoutTheTimer) {
    struct Case {
        const char* name;
        LoadMode mode;
        bool twoRecorders;
        bool abortAtStart;
        RunOutcome outcome;
    };
    const Case cases[] = {
        {"online with backups", LoadMode::Online, false, false, RunOutcome::Succeeded},
        {"offline", LoadMode::Offline, false, false, RunOutcome::Succeeded},
        {"abort during the read", LoadMode::Offline, false, true, RunOutcome::Aborted},
        {"online, two recorders", LoadMode::Online, true, false, RunOutcome::Succeeded},
        {"offline, two recorders", LoadMode::Offline, true, false, RunOutcome::Succeeded},
    };
    recorder("HWAAAA000001", {measurement(1, 9, 0)});
    recorder("HWBBBB000002", {measurement(5, 10, 0)});
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = RecordingView();
        MultiLoadRun::Environment e = environment();
        // One hour, far beyond what a test can wait: if a worker's end were noticed by the timer
        // alone, runToEnd would run out of time.
        e.pollIntervalMs = 3600 * 1000;
        // The cases with two recorders use person 51, so the folder of person 41 holds what the
        // single online case wrote and can be checked after the loop.
        std::vector<RecorderLoadItem> items{item("HWAAAA000001", {{1, at(9, 0)}}, c.twoRecorders ? 51 : 41)};
        if (c.twoRecorders)
            items.push_back(item("HWBBBB000002", {{5, at(10, 0)}}, 52));
        // Case name and person together make the prefix, so no case writes over the files of
        // another.
        for (RecorderLoadItem& i : items)
            i.path = folder.filePath(c.name + QString::number(i.userId));
        MultiLoadRun run(c.mode, view, e);

        EXPECT_EQ(runToEnd(run, items,
                           [&] {
                               if (c.abortAtStart)
                                   run.abort();
                           }),
                  c.outcome);
        // Each recorder has been announced once, also in the aborted case, which has a single one.
        EXPECT_EQ(view.devices.size(), items.size());
    }
    EXPECT_THAT(files(backups.filePath("Person 41")),
                ElementsAre("_05_03_2024_09_00_00.csv.zip", "_05_03_2024_09_00_00.sdf"));
}

// The next recorder is read while one is saved; what it gives is taken up only after the one
// before has ended, so the user sees every row's question and messages in the rows' order.
TEST_F(MultiLoadRunTest, RowsEndInOrderWhileTheNextRecorderIsReadDuringASave) {
    struct Case {
        const char* name;
        LoadMode mode;
        RunOutcome outcome;
        QStringList shown;
    };
    // Online, each row shows its question and then its upload before the next row begins. Offline,
    // the first row's failed save is reported before the second row is announced. The 4 stands for
    // two logs with two files each.
    const Case cases[] = {
        {"online with backups",
         LoadMode::Online,
         RunOutcome::Succeeded,
         {"HWAAAA000001 1/3", "merge", "upload HWAAAA000001", "HWBBBB000002 2/3", "merge",
          "upload HWBBBB000002", "HWCCCC000003 3/3", "merge", "upload HWCCCC000003",
          "form_multi_device_upload_text40"}},
        {"offline, the first row's folder missing",
         LoadMode::Offline,
         RunOutcome::SaveFailed,
         {"HWAAAA000001 1/3", "merge", "form_multi_offline_save_failed HWAAAA000001 4", "HWBBBB000002 2/3",
          "merge", "HWCCCC000003 3/3", "merge"}},
    };
    // Two logs two minutes apart on each: one merge question per recorder.
    const char* const serials[] = {"HWAAAA000001", "HWBBBB000002", "HWCCCC000003"};
    for (const char* serial : serials)
        recorder(serial, {measurement(1, 9, 0), measurement(2, 9, 4, 40)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = RecordingView();
        services = RecordingServices();
        // Uploads go into the same list as the texts, so one comparison checks the order of both.
        // It is set after services has been replaced, which would clear it.
        services.onUpload = [this](const QString& device) { view.shown.push_back("upload " + device); };
        QTemporaryDir folder;
        std::vector<RecorderLoadItem> items;
        for (const char* serial : serials) {
            // The size is taken before the row is added, so the persons are 60, 61 and 62.
            items.push_back(
                item(serial, {{1, at(9, 0)}, {2, at(9, 4, 40)}}, 60 + std::int64_t(items.size())));
            // Here the row has been added already: size 1 means the first one, which gets the
            // folder that does not exist.
            items.back().path = folder.filePath(items.size() == 1 ? "missing/a" : serial);
        }
        MultiLoadRun run(c.mode, view, environment());
        // Offline, the first save, at its first report from its worker, holds on until the next
        // read has ended.
        int reportsOfFirstSave = -1;
        bool nextReadEndedDuringTheSave = false;
        // One announced device means the finished read is the first recorder's; from then on the
        // progress reports belong to its save and are counted from 0.
        view.onStepMark = [&](LoadStep step, StepMark mark) {
            if (step == LoadStep::Read && mark == StepMark::Done && view.devices.size() == 1)
                reportsOfFirstSave = 0;
        };
        // The second report is the one that waits; the comparison with 2 makes that happen once.
        // Below 0 the reports come from the first read and are passed over.
        view.onStepProgress = [&](double) {
            if (reportsOfFirstSave >= 0 && ++reportsOfFirstSave == 2)
                nextReadEndedDuringTheSave = testsupport::waitUntil([&] { return run.readAheadEnded(); });
        };

        EXPECT_EQ(runToEnd(run, items), c.outcome);

        EXPECT_EQ(view.shown, c.shown);
        // The wait for the read ahead is checked offline; online the order of the shown texts is
        // the proof.
        if (c.mode == LoadMode::Offline) {
            EXPECT_TRUE(nextReadEndedDuringTheSave);
            // Two saved recorders with two logs each and two files per log; the first row adds
            // nothing.
            EXPECT_EQ(files(folder.path()).size(), 8u);
            // Position 3 is missing because the first recorder's save failed. The later positions
            // do not move up, so the bar still ends at 1 + 2 * 3 = 7.
            EXPECT_EQ(view.overall, (std::vector<int>{2, 4, 5, 6, 7}));
        }
    }
}

// An abort while a recorder is saved and the next one read stops both; the run ends without a
// message once both have stopped, and nothing more is sent.
TEST_F(MultiLoadRunTest, AbortWhileSavingAndReadingTheNextEndsCleanly) {
    struct Case {
        const char* name;
        LoadMode mode;
    };
    const Case cases[] = {{"online backup", LoadMode::Online}, {"offline save", LoadMode::Offline}};
    // A long log on the second recorder keeps its read going.
    recorder("HWAAAA000001", {measurement(1, 9, 0)});
    // 20000 beats against the usual 200, so this read is still going on when the abort comes.
    recorder("HWBBBB000002", {measurement(5, 10, 0, 0, 20000)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = RecordingView();
        services = RecordingServices();
        QTemporaryDir folder;
        auto a = item("HWAAAA000001", {{1, at(9, 0)}}, 71);
        a.path = folder.filePath("a");
        auto b = item("HWBBBB000002", {{5, at(10, 0)}}, 72);
        b.path = folder.filePath("b");
        // Posted from the step that starts the save: it runs once the save and the next read run.
        MultiLoadRun* running = nullptr;
        // Posting lets the run's own callback return before abort() is called. The pointer is
        // captured by reference because the run is created further down; it is set before the run
        // starts.
        const auto abortSoon = [&running] { vcl::postToUiThread([&running] { running->abort(); }); };
        MultiLoadRun::Environment e = environment();
        // The lambda takes a copy of the former function before the assignment replaces it, so
        // toFolder still creates the folder and does not call itself.
        e.backupFolder = [abortSoon, toFolder = e.backupFolder](const QString& name, std::int64_t id) {
            abortSoon();
            return toFolder(name, id);
        };
        // The end of a read triggers an abort as well, which covers the offline case without
        // relying on a backup folder being asked for.
        view.onStepMark = [abortSoon](LoadStep step, StepMark mark) {
            if (step == LoadStep::Read && mark == StepMark::Done)
                abortSoon();
        };
        MultiLoadRun run(c.mode, view, e);
        running = &run;

        EXPECT_EQ(runToEnd(run, {a, b}), RunOutcome::Aborted);

        EXPECT_EQ(run.stage(), LoadStage::Ended);
        // The second recorder is never announced and no message follows, although its read had
        // been under way.
        EXPECT_THAT(view.shown, ElementsAre("HWAAAA000001 1/2"));
        EXPECT_TRUE(services.uploads().empty());
        // Files of the second recorder would start with b_; the first one's may or may not have
        // been written by the time of the abort, so they are not checked.
        EXPECT_TRUE(files(folder.path()).filter("b_").isEmpty());
        // The log whose read was broken off is still on the second recorder.
        EXPECT_EQ(measurementCount(1), 1);
    }
}
