// The first-generation reader window offscreen, over the real hmoordrv and a simulated recorder
// on a pseudo-terminal.
#include "FakeReading.h"
#include "files/SdfExportPass.h"
#include "files/SdfReader.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/TFormHartwatchReader.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "testsupport/EraseRefusals.h"
#include "testsupport/Languages.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/RecordingSleeper.h"
#include "testsupport/ServerHeaders.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numeric>
#include <utility>

using Stage = TFormHartwatchReader::Stage;
using testing::ElementsAre;

namespace {

// The computer's standard bias in the tests: UTC.
constexpr int utcBias = 0;

std::vector<std::uint16_t> beats(std::size_t count, std::uint16_t ms) {
    return std::vector<std::uint16_t>(count, ms);
}

std::vector<std::uint16_t> joined(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::int64_t sum(const std::vector<std::uint16_t>& rr) {
    // The type of the start value is the type std::accumulate adds in, so a 16-bit zero here would
    // wrap on these series.
    return std::accumulate(rr.begin(), rr.end(), std::int64_t(0));
}

TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2014, 3, 5, hour, minute, second);
}

// A recording of 2014-03-05 from hour:minute:second with these RR intervals; its end field is
// zero when the recorder was reset meanwhile.
hmoorsim::Measurement recording(int hour, int minute, const std::vector<std::uint16_t>& rr,
                                bool reset = false, int second = 0) {
    hmoorsim::Measurement m;
    // The fields begin with second, minute and hour, and the year counts from 2000.
    m.start = {second, minute, hour, 5, 3, 3, 14};
    // The end is simply an hour after the start's minute, whatever the intervals add up to. Listed
    // durations come from the intervals instead: 200 beats of 800 ms show as 00:02:40.
    if (!reset)
        m.end = {0, minute, hour + 1, 5, 3, 3, 14};
    m.data = hmoorsim::rrData(rr);
    return m;
}

hmoorsim::RecorderState recorderWith(std::vector<hmoorsim::Measurement> measurements) {
    hmoorsim::RecorderState state;
    // The reader shows this as HV004711, filled up to six digits.
    state.serialNumber = 4711;
    // This offset has no effect on the starts unless the time zone box or its stored option is on,
    // so most tests expect the recorder's own times.
    state.timeZone = "+0200";
    state.measurements = std::move(measurements);
    return state;
}

QString english(const char* id) {
    return testsupport::englishText(id);
}

// Runs the real reader window against a simulated recorder. A test connects a recorder state, sets
// options, queues clicks with whenAt and then calls readOnline or readOffline. Those search first,
// post the queued steps and then block in the window's modal read, during which the steps run.
// Message boxes are answered from a script that also records them, so a test can check the
// messages after the window has closed.
class HartwatchReaderWindowTest : public testsupport::OptionsDatabaseFixture {
protected:
    void SetUp() override {
        OptionsDatabaseFixture::SetUp();
        testsupport::useEnglishTexts();
        db.open(path);
        ASSERT_TRUE(backups.isValid());
        TFormHartwatchReader::Environment environment;
        environment.api = &hmoorDriver();
        environment.sleeper = &sleeper;
        environment.options = &db;
        environment.mergeOptions = &mergeOptions;
        // A fixed bias keeps the expected corrections independent of the zone of the machine that
        // runs the tests.
        environment.standardBias = [] { return utcBias; };
        environment.isValidStart = [](TDateTime start) { return common().isValidStartTime(start); };
        // The folder is looked up at each call through the fixture, so a test can point
        // backupFolder elsewhere after set-up.
        environment.backupFolder = [this](const QString&, std::int64_t) { return backupFolder; };
        window.setEnvironment(environment);
    }

    // Replaces any recorder connected earlier, which lets a test with several cases start each one
    // from a new state.
    void connect(const hmoorsim::RecorderState& state) { sim.emplace(state); }

    DeviceSearchOutcome search() {
        // The outcome arrives through the callback while waitUntil is waiting. An empty value
        // therefore means no answer in time, which is reported as a failure and returned as
        // SearchFailed.
        std::optional<DeviceSearchOutcome> outcome;
        window.startSearch([&](DeviceSearchOutcome o) { outcome = o; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(SearchFailed);
    }

    // Runs the step inside the next read's modal show once the window has reached the stage.
    void whenAt(Stage stage, std::function<void()> step) {
        // Only stored here. The step has to be posted just before the read, because the read does
        // not return until the window closes, and a click placed after it would come too late.
        steps_.push_back([this, stage, step] {
            const bool reached =
                testsupport::waitUntil([&] { return window.isVisible() && window.stage() == stage; });
            EXPECT_TRUE(reached) << "stage " << int(stage) << " not reached";
            // A step written for one stage is skipped when that stage never came, as its clicks
            // would land on controls in another state.
            if (reached)
                step();
        });
    }

    // Searches, then reads with the steps queued for the show; beforeRead runs between the two.
    reading::ReadOutcome searchAndRead(const reading::ReadRequest& request,
                                       const std::function<void()>& beforeRead = {}) {
        const DeviceSearchOutcome found = search();
        if (found != MeasurementsFound) {
            // The queued steps would wait for a list that never comes.
            ADD_FAILURE() << "the search ended with " << int(found);
            steps_.clear();
            return {};
        }
        // Runs when the search has already succeeded, so a fault set here hits the read alone.
        if (beforeRead)
            beforeRead();
        // The steps are taken out of the member before they are posted, so the next read starts
        // with an empty queue. They are posted in the order in which the test queued them.
        for (auto& step : std::exchange(steps_, {}))
            vcl::postToUiThread(std::move(step));
        return window.read(request);
    }

    reading::ReadOutcome readOnline(const testsupport::ServerHeaders& headers) {
        reading::ReadRequest request;
        request.userName = QStringLiteral("Aino");
        request.userId = 42;
        request.headers = &headers.list;
        // Set along with the headers: their durations can then mark listed logs as already loaded.
        request.checkLoaded = true;
        return searchAndRead(request);
    }

    reading::ReadOutcome readOffline() { return searchAndRead({}); }

    // The messages shown, from the given one on.
    QStringList shownMessages(std::size_t from = 0) const {
        // Messages pile up over all reads of a test. A test that loops over cases notes the count
        // before its read and passes it as the start, to see only that case's messages.
        QStringList lines;
        for (std::size_t i = from; i < boxes.shown().size(); ++i)
            lines += boxes.shown()[i].lines.join(u' ');
        return lines;
    }

    QStringList backupFiles() const { return QDir(backupFolder).entryList(QDir::Files); }

    QStringList startTexts() const {
        QStringList texts;
        // Row 0 holds the headings, so the logs begin at row 1 and log i of the list stands in row
        // i + 1.
        for (int r = 1; r < window.AdvStringGridLogs->rowCount(); ++r)
            texts << window.AdvStringGridLogs->cell(1, r) << window.AdvStringGridLogs->cell(3, r);
        return texts;
    }

    std::optional<SimulatedHmoorRecorder> sim;
    RecordingSleeper sleeper;
    DBApi db;
    DBApiMergeOptions mergeOptions{db};
    QTemporaryDir backups;
    // Initialised from the temporary folder, so it has to stay declared after it.
    QString backupFolder = backups.path();
    MessageBoxScript boxes;
    // Works with the script above, so it is declared after it and destroyed before it.
    vcl::ScopedPrompts answering{boxes};
    // The window is given pointers to the sleeper, the options and the merge options. Declared
    // after them, it is destroyed first and does not outlive what it points to.
    TFormHartwatchReader window;

private:
    std::vector<std::function<void()>> steps_;
};

} // namespace

// Through the reading facade, as the upload flows read: the results and the backups are what the
// recorder was loaded with, and the erase reaches the recorder that was read.
TEST_F(HartwatchReaderWindowTest, FacadeReadMatchesTheRecorderAndBackupsReadBack) {
    // The two zero intervals are expected to be gone from the result and the backup. What stays is
    // 150 beats of 800 ms and one of 760, which is 120760 ms and just over the two-minute limit.
    const std::vector<std::uint16_t> first = joined(beats(150, 800), {0, 0, 760});
    const std::vector<std::uint16_t> second = beats(250, 700);
    connect(recorderWith({recording(9, 2, first, false, 30), recording(11, 0, second, true)}));
    // With this option the window ticks everything, finishes without a click and leaves the erase
    // box ticked, so the test queues no steps.
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    FakeHeaderService headers;
    TIbiDeviceReader reader({&window, nullptr, &headers, &reading::uiThreadDispatcher()});
    int searches = 0;
    int transfers = 0;
    reader.OnSearchComplete = [&] { ++searches; };
    reader.OnTransferComplete = [&] { ++transfers; };

    reader.findHavelmoorDevice();
    // The facade fires its closures later from the event loop, so the test waits for the count and
    // does not check it right after the call.
    ASSERT_TRUE(testsupport::waitUntil([&] { return searches == 1; }));
    EXPECT_EQ(reader.searchOutcome, MeasurementsFound);
    EXPECT_EQ(reader.getDeviceSerial(), QStringLiteral("HV004711"));
    reader.transferData(42, QStringLiteral("Aino"), false);
    // The facade has so far only asked for the headers. This answer is what lets the read begin.
    headers.answer({501}); // a measurement of another length: nothing counts as loaded
    ASSERT_TRUE(testsupport::waitUntil([&] { return transfers == 1; }));

    EXPECT_EQ(reader.transferResult, TIbiDeviceReader::ClosedWithOk);
    EXPECT_TRUE(boxes.shown().empty()) << shownMessages().join(u'\n').toStdString();
    const std::vector<IbiDataElement>* results = reader.getResultsVector();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 2u);
    struct Expected {
        TDateTime start;
        std::vector<std::uint16_t> rr;
    };
    // A log reset while recording has no end, yet it is read like the other, with its full series
    // and its own start.
    const Expected expected[] = {{at(9, 2, 30), joined(beats(150, 800), {760})}, {at(11, 0), second}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const IbiDataElement& result = (*results)[i];
        EXPECT_EQ(result.start.toMilliseconds(), expected[i].start.toMilliseconds());
        EXPECT_EQ(*result.rr, expected[i].rr);
        EXPECT_EQ(result.duration, sum(expected[i].rr));
        EXPECT_TRUE(result.acc16Samples->empty());

        const QString file =
            SdfExportPass::basePath(backupFolder, QString(), result.start) + QStringLiteral(".sdf");
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        // Parsing the backup again checks its contents as well as its name, which is built from
        // the result's start.
        EXPECT_EQ(SdfReader::parseSdfFile(file, start, rr, notes), 0) << file.toStdString();
        EXPECT_EQ(rr, expected[i].rr);
        EXPECT_EQ(start.toMilliseconds(), expected[i].start.toMilliseconds());
    }
    EXPECT_EQ(backupFiles().size(), 2) << "no acceleration files for this generation";
    EXPECT_TRUE(sim->writes().empty()) << "nothing written while reading";

    // Both listed logs were stored and the same recorder is still connected, so the erase goes
    // ahead with a single command.
    EXPECT_TRUE(reader.deleteLogs());
    EXPECT_THAT(sim->writes(), ElementsAre("CGERASE"));
    EXPECT_TRUE(sim->recorder.state().measurements.empty());
}

// One recorder holds a log for each way a row can look. The test checks the rows from inside the
// modal read, tries OK, which the invalid start blocks, and then cancels.
TEST_F(HartwatchReaderWindowTest, ListMarksLoadedResetAndInvalidLogs) {
    const std::vector<std::uint16_t> loaded = beats(300, 900);
    connect(recorderWith({
        recording(8, 0, beats(150, 800)),                // exactly two minutes: a box
        recording(9, 0, joined(beats(149, 800), {799})), // 119999 ms: no box
        recording(10, 0, loaded),                        // the service holds its length
        recording(11, 0, beats(200, 800), true),         // reset while recording
        {{0, 0, 0, 1, 1, 3, 8}, {0, 0, 1, 1, 1, 3, 8}, 0, hmoorsim::rrData(beats(200, 800))}, // 2008-01-01
    }));
    // The option is on, yet this read still stops at the list, and the erase box is expected to
    // stay unticked.
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true); // not taken
    testsupport::ServerHeaders headers;
    headers.add(at(1, 0), sum(loaded));
    // Presses button 1 and ticks the box in the message, which switches off the start time warning
    // for later reads.
    boxes.push({1, true});
    whenAt(Stage::List, [&] {
        // The list stage can be reached before the warning has been shown and answered, so the
        // rows are checked after it.
        testsupport::waitUntil([&] { return !boxes.shown().empty(); });
        vcl::StringGrid& grid = *window.AdvStringGridLogs;
        ASSERT_EQ(grid.rowCount(), 6);
        struct Row {
            bool tickBox;
            const char* reset;
            const char* loaded;
            bool red;
        };
        // Only the last row is red. Its start in 2008 is not a valid one, but that does not take
        // its tick box away, so it counts as ticked when OK is pressed.
        const Row rows[] = {{true, "", "", false},
                            {false, "", "", false},
                            {false, "", "X", false},
                            {true, "X", "", false},
                            {true, "", "", true}};
        for (int r = 1; r <= 5; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid.hasCheckBox(0, r), rows[r - 1].tickBox);
            EXPECT_EQ(grid.cell(4, r), QString::fromLatin1(rows[r - 1].reset));
            EXPECT_EQ(grid.cell(5, r), QString::fromLatin1(rows[r - 1].loaded));
            EXPECT_EQ(grid.cellColor(1, r) == QColor(Qt::red), rows[r - 1].red);
        }
        EXPECT_EQ(grid.cell(2, 1), QStringLiteral("00:02:00"));
        // Durations are cut to whole seconds, not rounded: 119999 ms must not look like the two
        // minutes that would earn a tick box.
        EXPECT_EQ(grid.cell(2, 2), QStringLiteral("00:01:59"));
        EXPECT_EQ(grid.cell(0, 0), english("form_hartwatch_reader_text1"));
        EXPECT_EQ(grid.cell(4, 0), english("form_hartwatch_reader_text2"));
        // OK with the invalid start ticked: refused.
        window.HVMButtonOK->click();
        EXPECT_EQ(window.stage(), Stage::List);
        window.HVMButtonCancel->click();
    });
    const reading::ReadOutcome outcome = readOnline(headers);
    // Cancel ends a read with 11, where OK ends it with 1.
    EXPECT_EQ(outcome.result, 11);
    EXPECT_FALSE(outcome.errorFlag);
    EXPECT_FALSE(window.HVMCheckBoxDeleteLogs->isChecked());
    // The same text comes twice for different reasons. The first is the warning on listing, with a
    // box to silence it. The second is the refusal of OK, which has no such box and appears
    // although the warning has just been silenced.
    EXPECT_THAT(shownMessages(),
                ElementsAre(english("form_dezuriv_reader_text16"), english("form_dezuriv_reader_text16")));
    EXPECT_EQ(boxes.shown()[0].checkBoxText, english("form_dezuriv_reader_text14"));
    EXPECT_TRUE(boxes.shown()[1].checkBoxText.isEmpty());
    EXPECT_FALSE(db.getBool(QStringLiteral("ShowMeasurementStartTimeWarning"), true));
    // Backups belong to a read finished with OK, so a cancelled one leaves the folder empty.
    EXPECT_TRUE(backupFiles().isEmpty());
}

// Reads the same recorder twice. Ticking the box in the first warning stores the choice, and the
// second read must then stay quiet about the log of 119999 ms.
TEST_F(HartwatchReaderWindowTest, TooShortWarningCanBeSilenced) {
    connect(
        recorderWith({recording(8, 0, beats(150, 800)), recording(9, 0, joined(beats(149, 800), {799}))}));
    boxes.push({1, true});
    whenAt(Stage::List, [&] {
        testsupport::waitUntil([&] { return !boxes.shown().empty(); });
        window.HVMButtonCancel->click();
    });
    readOffline();
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_dezuriv_reader_text13")));
    EXPECT_FALSE(db.getBool(QStringLiteral("ShowTooShortMeasurementWarning"), true));

    whenAt(Stage::List, [&] {
        // No message is expected this time, so there is no condition to wait for. The short pause
        // gives an unwanted warning the chance to appear before Cancel.
        testsupport::waitFor(std::chrono::milliseconds(50));
        window.HVMButtonCancel->click();
    });
    readOffline();
    // The one message counted here is still that of the first read.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(HartwatchReaderWindowTest, TimeZoneCorrectionFollowsTheRecorderText) {
    struct Case {
        const char* timeZone;
        std::optional<int> shiftMinutes; // none: the text is refused and the starts stay
    };
    // On a UTC computer a recorder at +0200 moves its starts two hours later; one without a zone
    // leaves them, and says nothing.
    const Case cases[] = {
        {"+0200", 120}, {"-0130", -90}, {"", 0}, {"02:00", std::nullopt}, {"+02x0", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeZone);
        hmoorsim::RecorderState state =
            recorderWith({recording(8, 0, beats(200, 800), false, 7), recording(20, 30, beats(200, 800))});
        state.timeZone = c.timeZone;
        connect(state);
        // The script keeps the messages of earlier cases, so this case's messages start at this
        // count.
        const std::size_t before = boxes.shown().size();
        whenAt(Stage::List, [&] {
            const QStringList first = startTexts();
            window.HVMCheckBoxSyncTimeZone->click();
            const std::int64_t shown = window.logList().row(0).start().toMilliseconds();
            // With +0200 the first log moves from 08:00:07 to 10:00:07, with -0130 to 06:30:07. A
            // refused text counts as a shift of 0.
            EXPECT_EQ(shown, at(8, 0, 7).toMilliseconds() + std::int64_t(c.shiftMinutes.value_or(0)) * 60000);
            // The correction moves the start and leaves the duration alone: 200 beats of 800 ms
            // are still 160 s.
            EXPECT_EQ(window.AdvStringGridLogs->cell(2, 1), QStringLiteral("00:02:40"));
            // Unticking has to restore exactly the first texts, so corrections cannot add up over
            // repeated clicks. The third click leaves the box ticked for OK.
            window.HVMCheckBoxSyncTimeZone->click();
            EXPECT_EQ(startTexts(), first);
            window.HVMCheckBoxSyncTimeZone->click();
            window.HVMButtonOK->click();
        });
        const reading::ReadOutcome outcome = readOffline();
        ASSERT_EQ(outcome.results.size(), 2u);
        EXPECT_EQ(outcome.results[0].start.toMilliseconds(),
                  at(8, 0, 7).toMilliseconds() + std::int64_t(c.shiftMinutes.value_or(0)) * 60000);
        const QStringList shown = shownMessages(before);
        // This asks whether a shift is present, not whether it is zero. The empty zone holds a
        // shift of 0 and so expects no message, while a refused text holds none and expects three.
        EXPECT_EQ(shown.size(), c.shiftMinutes ? 0 : 3) << shown.join(u'\n').toStdString();
        if (!c.shiftMinutes) {
            EXPECT_EQ(shown.value(0), english("form_hartwatch_reader_bad_time_zone"));
        }
        // The choice is stored even when the recorder's text was refused, because it belongs to
        // the user and not to this recorder.
        EXPECT_TRUE(db.getBool(QStringLiteral("SyncHartWatchTimeZone"), false));
        // The next case must start with the box unticked, or its first click would switch the
        // correction off instead of on.
        db.setBool(QStringLiteral("SyncHartWatchTimeZone"), false);
    }
}

// The box stays ticked from the option: the next read applies the correction at once, a
// recorder without a zone keeps its starts and the automatic mode going, and a text that cannot
// be used stops the automatic mode.
TEST_F(HartwatchReaderWindowTest, StoredTimeZoneChoiceAppliesAtTheNextRead) {
    struct Case {
        const char* timeZone;
        bool usable;
        int startHour;
    };
    const Case cases[] = {{"+0200", true, 10}, {"", true, 8}, {"bad", false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeZone);
        hmoorsim::RecorderState state = recorderWith({recording(8, 0, beats(200, 800))});
        state.timeZone = c.timeZone;
        connect(state);
        const std::size_t before = boxes.shown().size();
        db.setBool(QStringLiteral("SyncHartWatchTimeZone"), true);
        db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
        // With a usable or empty zone the automatic mode finishes the read by itself. A bad text
        // leaves the window at the list, where OK has to be clicked or the read would not return.
        if (!c.usable) {
            whenAt(Stage::List, [&] {
                // Compared with the earlier count, since messages from previous cases are still in
                // the script.
                testsupport::waitUntil([&] { return boxes.shown().size() > before; });
                window.HVMButtonOK->click();
            });
        }
        const reading::ReadOutcome outcome = readOffline();
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].start.toMilliseconds(), at(c.startHour, 0).toMilliseconds());
        // The automatic mode is what ticks the erase box, so an unticked box shows that the bad
        // text stopped it.
        EXPECT_EQ(window.HVMCheckBoxDeleteLogs->isChecked(), c.usable);
        if (c.usable) {
            EXPECT_TRUE(shownMessages(before).isEmpty());
        } else {
            EXPECT_THAT(shownMessages(before), ElementsAre(english("form_hartwatch_reader_bad_time_zone")));
        }
    }
}

TEST_F(HartwatchReaderWindowTest, AlreadyUploadedMergeIsRefusedAndNothingErased) {
    // Two logs of 160 s, the second starting a minute after the first ends: merged they last
    // 160 + 60 + 160 s, which the service already holds.
    const std::vector<std::uint16_t> rr = beats(200, 800);
    // The first log ends at 08:02:40, so a start of 08:03:40 leaves the gap of 60 s.
    connect(recorderWith({recording(8, 0, rr), recording(8, 3, rr, false, 40)}));
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    // The refusal depends on merging. Kept apart, each log lasts 160000 ms, which does not match
    // the held 380000, and the read would go through.
    db.setInt(QStringLiteral("UseMergeTool"), 1);
    testsupport::ServerHeaders headers;
    headers.add(at(1, 0), 380000);
    whenAt(Stage::List, [&] {
        // The refusal comes only once the merged result has been built. Before that the list and
        // Cancel need not be back for the user.
        testsupport::waitUntil([&] { return !boxes.shown().empty(); });
        EXPECT_TRUE(window.HVMGroupBoxMeasurements->isVisible()) << "the list is shown";
        EXPECT_TRUE(window.HVMButtonCancel->isEnabled());
        window.HVMButtonCancel->click();
    });
    const reading::ReadOutcome outcome = readOnline(headers);
    EXPECT_EQ(outcome.result, 11);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_dezuriv_reader_text20")));
    EXPECT_TRUE(backupFiles().isEmpty());
    // The box is still ticked from the automatic mode, so the erase below really is asked for. It
    // is turned down because the read ended with Cancel.
    EXPECT_TRUE(window.HVMCheckBoxDeleteLogs->isChecked());
    EXPECT_FALSE(window.deleteLogs());
    EXPECT_EQ(sim->recorder.state().measurements.size(), 2u);
    EXPECT_TRUE(sim->writes().empty());
}

// 09:00 is of a length the service holds, so it is listed without a tick box; 08:00 is read and
// stored. The recorder, which can only go whole, keeps every log, and the box names 09:00 as on
// the service, not as unsaved; a log left unticked is named apart from it.
TEST_F(HartwatchReaderWindowTest, ALogOnTheServiceKeepsTheRecorderWhole) {
    struct Case {
        const char* name;
        bool untickTen;
    };
    const Case cases[] = {{"10:00 stored too", false}, {"10:00 left unticked", true}};
    const std::vector<std::uint16_t> held = beats(300, 900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty record, so the message check below sees one box only.
        boxes = MessageBoxScript();
        connect(recorderWith(
            {recording(8, 0, beats(200, 800)), recording(9, 0, held), recording(10, 0, beats(250, 700))}));
        testsupport::ServerHeaders headers;
        headers.add(at(1, 0), sum(held));
        // The automatic mode ticks the erase box but leaves no chance to untick a log. The second
        // case therefore turns it off and ticks the erase box by hand.
        db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), !c.untickTen);
        if (c.untickTen)
            whenAt(Stage::List, [&] {
                // Row 3 is the third log, 10:00, as row 0 holds the headings.
                window.AdvStringGridLogs->clickCheckBox(0, 3);
                window.HVMCheckBoxDeleteLogs->setChecked(true);
                window.HVMButtonOK->click();
            });
        const reading::ReadOutcome outcome = readOnline(headers);
        // 09:00 is not read in either case, so two results are 08:00 and 10:00, and one is 08:00
        // alone.
        ASSERT_EQ(outcome.results.size(), c.untickTen ? 1u : 2u);
        ASSERT_TRUE(window.HVMCheckBoxDeleteLogs->isChecked());

        EXPECT_FALSE(window.deleteLogs());
        EXPECT_TRUE(sim->writes().empty()) << "the recorder was told to erase";
        EXPECT_EQ(sim->recorder.state().measurements.size(), 3u);
        const vcl::StringGrid& grid = *window.AdvStringGridLogs;
        // The grid keeps its texts after the window has closed. The message is expected to name
        // logs with exactly the start texts that the user saw in the list.
        const QStringList notSaved = c.untickTen ? QStringList{grid.cell(1, 3)} : QStringList{};
        EXPECT_THAT(shownMessages(), ElementsAre(testsupport::logsKeptText(notSaved, {grid.cell(1, 2)})));
        if (!c.untickTen) {
            EXPECT_FALSE(shownMessages().join(u' ').contains(testsupport::notSavedSentence()));
        }
    }
}

// Unticks every log, ticks the erase box and presses OK. That read is complete but empty, and the
// erase that follows must still be refused.
TEST_F(HartwatchReaderWindowTest, OfflineReadWithNothingTicked) {
    connect(recorderWith({recording(8, 0, beats(200, 800)), recording(10, 0, beats(200, 800))}));
    testsupport::ServerHeaders none;
    whenAt(Stage::List, [&] {
        // The button starts as "Select all" although every box is ticked after the read.
        window.ButtonSelectAll->click();
        EXPECT_EQ(window.ButtonSelectAll->TextIdentifier, QStringLiteral("gen_button_unselectall"));
        // The first click only ticked what was ticked already and changed the button's text. This
        // second one clears the boxes.
        window.ButtonSelectAll->click();
        EXPECT_EQ(window.ButtonSelectAll->TextIdentifier, QStringLiteral("gen_button_selectall"));
        window.HVMCheckBoxDeleteLogs->setChecked(true);
        window.HVMButtonOK->click();
    });
    const reading::ReadOutcome outcome = readOffline();
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(backupFiles().isEmpty());
    // A finished read that stored nothing: the recorder can only go whole, so it keeps both logs,
    // and the box names them.
    EXPECT_FALSE(window.deleteLogs());
    EXPECT_TRUE(sim->writes().empty());
    EXPECT_EQ(sim->recorder.state().measurements.size(), 2u);
    const vcl::StringGrid& grid = *window.AdvStringGridLogs;
    EXPECT_THAT(shownMessages(),
                ElementsAre(testsupport::logsNotStoredText({grid.cell(1, 1), grid.cell(1, 2)})));
}

TEST_F(HartwatchReaderWindowTest, UnwritableBackupFolderStillFinishesTheRead) {
    connect(recorderWith({recording(8, 0, beats(200, 800))}));
    // A file where the folder should be: nothing can be written there, whoever runs the test.
    backupFolder = backups.filePath(QStringLiteral("not-a-folder"));
    // The folder path now names an ordinary file, which blocks the creation of anything beneath
    // it.
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    testsupport::ServerHeaders headers;
    const reading::ReadOutcome outcome = readOnline(headers);
    EXPECT_EQ(outcome.result, 1);
    // A failed backup costs the user a message and nothing else: the read still counts as finished
    // and hands over its result.
    EXPECT_FALSE(outcome.errorFlag);
    EXPECT_EQ(outcome.results.size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_backup_failed")));
}

TEST_F(HartwatchReaderWindowTest, CloseIsRefusedWhileReadingAndAStalledRecorderFailsTheRead) {
    connect(recorderWith({recording(8, 0, beats(200, 800)), recording(10, 0, beats(200, 800))}));
    hmoorsim::Faults faults;
    // The simulated recorder gives no answer to this command, which makes the read fail part of
    // the way through.
    faults.ignoredCommands = {"CGD002"};
    bool refused = false;
    whenAt(Stage::Reading, [&] {
        testsupport::pressCloseBox(window);
        // Noted while the read is still running, because afterwards the window is closed in any
        // case. Still visible means that the close box was refused.
        refused = window.isVisible();
    });
    // The fault is set after the search, which must find the recorder as usual for the read to
    // start at all.
    const reading::ReadOutcome outcome = searchAndRead({}, [&] { sim->recorder.setFaults(faults); });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(outcome.errorFlag);
    // Nothing read before the stall is handed over as a partial result.
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(window.deleteLogs()); // the erase box was not ticked: nothing asked
    EXPECT_EQ(sim->recorder.state().measurements.size(), 2u);
}

TEST_F(HartwatchReaderWindowTest, SwappedRecorderIsNotErased) {
    connect(recorderWith({recording(8, 0, beats(200, 800))}));
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    // The only log was stored and the erase box is ticked, so the different recorder is the one
    // thing left that can stop the erase.
    ASSERT_EQ(readOffline().result, 1);
    hmoorsim::RecorderState other = recorderWith({recording(9, 0, beats(300, 700))});
    // Another serial number makes this a different recorder on the same connection. Its log was
    // not part of the read and would be lost by an erase.
    other.serialNumber = 815;
    sim->recorder.setState(other);

    EXPECT_FALSE(window.deleteLogs());
    EXPECT_EQ(sim->recorder.state().measurements.size(), 1u);
    EXPECT_TRUE(sim->writes().empty());
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_erase_refused")));
}

TEST_F(HartwatchReaderWindowTest, ScreenshotsInEachLanguage) {
    // The second log lasts 80 s and has no end. It brings up the too short warning and puts a
    // reset mark in the list for the pictures.
    connect(recorderWith({recording(8, 0, beats(200, 800)), recording(10, 0, beats(100, 800), true)}));
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        // Both steps belong to one read: the first takes the progress view, and the second waits
        // until the list has replaced it.
        whenAt(Stage::Reading, [&] {
            testsupport::saveScreenshot(window, QStringLiteral("reading-hartwatch-reader-progress"),
                                        language.code);
            testsupport::expectNoClippedText(window, QString::fromLatin1(language.code) + " progress");
        });
        whenAt(Stage::List, [&] {
            testsupport::waitUntil([&] { return !boxes.shown().empty(); });
            testsupport::saveScreenshot(window, QStringLiteral("reading-hartwatch-reader"), language.code);
            testsupport::expectNoClippedText(window, QString::fromLatin1(language.code));
            window.HVMButtonCancel->click();
        });
        // The box in the warning is left unticked here, so the warning is not silenced and comes
        // again for the next language.
        boxes.push({1, false});
        readOffline();
    }
    // Puts the English texts back, so the last language of the loop does not stay selected after
    // the test.
    testsupport::useEnglishTexts();
}
