/*
 * Drives PreparationFlow from start to closed window against the fake recorder and services, and
 * compares everything observable: result, service calls, lines shown and whether the logs were
 * erased. A table of scenarios covers the order of the steps, the questions and the places where a
 * run can fail or be aborted. Three further tests cover unsigned usage, close requests and a flow
 * destroyed with a call pending. The fakes answer through the event loop, so a test has to start
 * the flow and then wait; checks made straight after start see it still searching.
 */
#include "workflows/preparation/PreparationFlow.h"

#include "PreparationFakes.h"
#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/Waiting.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Records what the window would show, as short lines; questions are answered from `answers`
// (No when none is left).
class RecordingView : public PreparationFlow::View {
public:
    QStringList shown;
    std::deque<bool> answers;
    bool closed = false;
    // Holds the argument of the latest call, so it tells whether the flow last asked for the
    // aborting look.
    bool abortShown = false;

    // Device details and step resets leave no line, so the expected lists below need not mention
    // them.
    void setDeviceInfo(const QString&) override {}
    void resetSteps() override {}
    void markStepDone(PreparationFlow::Step step) override { shown << QStringLiteral("done %1").arg(step); }
    void markStepFailed(PreparationFlow::Step step) override {
        shown << QStringLiteral("failed %1").arg(step);
    }
    void showAbortButton(bool aborting) override { abortShown = aborting; }
    void showWarning(const QString& text) override { shown << "warning: " + text; }
    void showInformation(const QString& text) override { shown << "information: " + text; }
    bool askYesNo(const QString& text) override {
        shown << "question: " + text;
        // Running out of answers counts as No, so an unexpected question ends in a refusal instead
        // of blocking the test; its text in the shown list then reveals it.
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    // The failure's details are dropped; the scenarios check that an error was shown and when, not
    // its wording.
    void showWebServiceError(const ServiceFailure&) override { shown << "web-service error"; }
    void closeWindow() override { closed = true; }
};

QString text(const char* id) {
    return localizedText(id);
}

QString warning(const char* id) {
    return "warning: " + text(id);
}

QString question(const char* id) {
    return "question: " + text(id);
}

// The defaults describe a run that succeeds after one question: a recorder with logs, a full
// battery, usage figures to send and no earlier reservation. Each case changes just the fields it
// is about.
struct Scenario {
    int foundStatus = RecorderPreparation::RecorderFound;
    int measurementCount = 3;
    int battery = 100;
    int usageSeconds = 7200;
    int lifetime = 12;
    bool askBeforeErase = true;
    QString deviceName;
    // Unset means that no recorder is reserved, while a set but empty name still counts as a
    // reservation.
    std::optional<QString> reservedAlready;
    // One Yes for the erase question and one for the reservation question; answers left over are
    // not checked.
    std::deque<bool> answers = {true, true};
    bool clockOk = true;
    bool eraseOk = true;
    const char* failingCall = "";
    const char* abortDuring = ""; // "search", "write" or a service call's name
};

// The order within calls and shown matters, as both are compared as whole lists.
struct Expected {
    int result;
    std::vector<std::string> calls;
    QStringList shown;
    bool erased;
};

struct FlowCase {
    const char* name;
    Scenario given;
    Expected expected;
};

// Step 1 is the clock and step 2 the erase. Step 3 is marked after the battery reminder, if there
// is one, and step 4 covers both the reservation and the statistics, so a failure of either shows
// as "failed 4".
const QStringList allDone = {"done 1", "done 2", "done 3", "done 4"};
const std::vector<std::string> allCalls = {"getAssessment", "setAssessmentDevice", "setSomeDeviceStatistics"};
// What remains of the calls when the statistics are left out, fail to be reached after an abort,
// or are preceded by a failed reservation.
const std::vector<std::string> reservationOnly = {"getAssessment", "setAssessmentDevice"};

Scenario with(std::function<void(Scenario&)> change) {
    Scenario s;
    change(s);
    return s;
}

TEST(PreparationFlowTest, Steps) {
    const QString eraseQuestion = question("form_prepare_devices_text88");
    const QString battery = "information: " + text("form_prepare_devices_text15");
    // The text names the recorder already reserved for the assessment, not the HW2-0042 being
    // prepared.
    const QString reservedQuestion =
        "question: " + textWithValue(text("form_prepare_devices_text12"), QStringLiteral("HW2-0099"));
    // The cases pin the order that protects the logs: the erase question comes first, then the
    // assessment is loaded, then the clock is set, and the erase follows. A refusal, a failed load
    // or a refused clock therefore leaves the logs in place. A failed reservation comes too late
    // for that, hence erased is true there. The battery limit lies between two cases: 95 passes
    // silently, 94 brings the reminder and the run goes on.
    const FlowCase cases[] = {
        {"recorder with logs, Yes", {}, {0, allCalls, QStringList{eraseQuestion} + allDone, true}},
        {"erase declined", with([](Scenario& s) { s.answers = {false}; }), {2, {}, {eraseQuestion}, false}},
        {"empty recorder: no question",
         with([](Scenario& s) { s.measurementCount = 0; }),
         {0, allCalls, allDone, true}},
        {"no question asked: erased without one",
         with([](Scenario& s) { s.askBeforeErase = false; }),
         {0, allCalls, allDone, true}},
        {"recorder error, any recorder",
         with([](Scenario& s) { s.foundStatus = RecorderPreparation::RecorderError; }),
         {1, {}, {warning("form_hartwatch_reader_text7")}, false}},
        {"recorder error, named",
         with([](Scenario& s) {
             s.foundStatus = RecorderPreparation::RecorderError;
             // A named recorder changes the message: the text carries the wanted name instead of
             // the general wording used when any recorder will do.
             s.deviceName = "HW2-0007";
         }),
         {1, {}, {"warning: " + textWithValue(text("form_prepare_devices_text85"), "HW2-0007")}, false}},
        {"no recorder",
         with([](Scenario& s) { s.foundStatus = RecorderPreparation::RecorderNotFound; }),
         {1, {}, {warning("form_hartwatch_reader_text5")}, false}},
        {"named recorder missing",
         with([](Scenario& s) {
             s.foundStatus = RecorderPreparation::RecorderNotFound;
             s.deviceName = "HW2-0007";
         }),
         {1, {}, {"warning: " + textWithValue(text("form_prepare_devices_text86"), "HW2-0007")}, false}},
        {"already reserved, declined",
         with([](Scenario& s) {
             s.reservedAlready = "HW2-0099";
             // The first answer goes to the erase question and the second to the reservation
             // question, so this run gets past the erase question and stops before anything is
             // written.
             s.answers = {true, false};
         }),
         {2, {"getAssessment"}, {eraseQuestion, reservedQuestion}, false}},
        {"already reserved, accepted",
         with([](Scenario& s) { s.reservedAlready = "HW2-0099"; }),
         {0, allCalls, QStringList{eraseQuestion, reservedQuestion} + allDone, true}},
        {"reserved with an empty name still asks",
         with([](Scenario& s) {
             // Guards against testing the name for emptiness: the optional is set, so the question
             // must appear, with nothing in the place of the name.
             s.reservedAlready = "";
             s.answers = {true, false};
         }),
         {2,
          {"getAssessment"},
          {eraseQuestion, "question: " + textWithValue(text("form_prepare_devices_text12"), "")},
          false}},
        {"battery 95: no reminder",
         with([](Scenario& s) { s.battery = 95; }),
         {0, allCalls, QStringList{eraseQuestion} + allDone, true}},
        {"battery 94: reminder, then on",
         with([](Scenario& s) { s.battery = 94; }),
         {0, allCalls, {eraseQuestion, "done 1", "done 2", battery, "done 3", "done 4"}, true}},
        {"first generation: no statistics",
         with([](Scenario& s) { s.usageSeconds = 0, s.lifetime = 0; }),
         {0, reservationOnly, QStringList{eraseQuestion} + allDone, true}},
        {"no lifetime count: no statistics",
         with([](Scenario& s) { s.lifetime = 0; }),
         {0, reservationOnly, QStringList{eraseQuestion} + allDone, true}},
        {"clock refused: nothing erased",
         with([](Scenario& s) { s.clockOk = false; }),
         {1, {"getAssessment"}, {eraseQuestion, "failed 1", warning("form_hartwatch_reader_text7")}, false}},
        {"erase refused",
         with([](Scenario& s) { s.eraseOk = false; }),
         {1,
          {"getAssessment"},
          {eraseQuestion, "done 1", "failed 2", warning("form_hartwatch_reader_text7")},
          false}},
        {"assessment not loaded: nothing erased",
         with([](Scenario& s) { s.failingCall = "getAssessment"; }),
         {1, {"getAssessment"}, {eraseQuestion, "web-service error"}, false}},
        {"reservation fails after the clock was set",
         with([](Scenario& s) { s.failingCall = "setAssessmentDevice"; }),
         {1,
          reservationOnly,
          {eraseQuestion, "done 1", "done 2", "done 3", "failed 4", "web-service error"},
          true}},
        {"statistics fail",
         with([](Scenario& s) { s.failingCall = "setSomeDeviceStatistics"; }),
         {1, allCalls, {eraseQuestion, "done 1", "done 2", "done 3", "failed 4", "web-service error"}, true}},
        {"abort while searching", with([](Scenario& s) { s.abortDuring = "search"; }), {2, {}, {}, false}},
        {"abort while writing: the erase completes, no reservation",
         with([](Scenario& s) { s.abortDuring = "write"; }),
         {2, {"getAssessment"}, {eraseQuestion, "done 1", "done 2"}, true}},
        {"abort during the reservation: saved, no statistics",
         with([](Scenario& s) { s.abortDuring = "setAssessmentDevice"; }),
         {2, reservationOnly, {eraseQuestion, "done 1", "done 2", "done 3"}, true}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scenario& s = c.given;
        FakeRecorder recorder;
        recorder.foundStatus = s.foundStatus;
        recorder.serialNumber = "HW2-0042";
        recorder.measurementCount = s.measurementCount;
        recorder.batteryLevel = s.battery;
        recorder.usageSeconds = s.usageSeconds;
        recorder.lifetimeMeasurements = s.lifetime;
        recorder.clockOk = s.clockOk;
        recorder.eraseOk = s.eraseOk;
        FakePreparationServices services;
        services.assessment.deviceName = s.reservedAlready;
        // Tests the first character, so the default empty string puts nothing into the failing
        // set.
        if (*s.failingCall)
            services.failing.insert(s.failingCall);
        RecordingView view;
        view.answers = s.answers;
        const TDateTime reference = TDateTime::encode(2026, 12, 14, 10, 0, 0);
        // Declared after the fakes and the view, so it is destroyed before the objects it works
        // with. The fixed clock makes the time handed to the recorder comparable.
        PreparationFlow flow(view, {&recorder, &services, [reference] { return reference; }});
        // A std::string makes the comparisons below go by content; comparing the const char
        // pointers would compare addresses.
        const std::string abortAt = s.abortDuring;
        if (abortAt == "search")
            recorder.duringSearch = [&] { flow.abort(); };
        else if (abortAt == "write")
            recorder.duringWrite = [&] { flow.abort(); };
        else if (!abortAt.empty())
            services.during[abortAt] = [&] { flow.abort(); };
        flow.assessmentId = 102;
        flow.askBeforeErase = s.askBeforeErase;
        flow.deviceName = s.deviceName;

        flow.start();
        // The search result is still queued here, so the window must refuse to close, also in the
        // case that aborts during the search.
        EXPECT_FALSE(flow.canClose);
        // Processes events until the flow closes its view. A run that never ends fails here and
        // leaves the loop, so the later cases are not run.
        ASSERT_TRUE(testsupport::waitUntil([&] { return view.closed; }));

        EXPECT_EQ(flow.result, c.expected.result);
        EXPECT_EQ(services.calls, c.expected.calls);
        EXPECT_EQ(view.shown, c.expected.shown);
        EXPECT_EQ(recorder.erased, c.expected.erased);
        EXPECT_TRUE(flow.canClose);
        // Must hold before searches[0] is read, and shows that a run searches once, without
        // retrying.
        ASSERT_EQ(recorder.searches.size(), 1u);
        EXPECT_EQ(recorder.searches[0].wanted, s.deviceName);
        // Filled in by a successful reservation alone. When the abort comes during that call, the
        // reservation still goes through and is checked here as well.
        if (!services.reservedSerial.isEmpty()) {
            EXPECT_EQ(services.reservedSerial, "HW2-0042");
            EXPECT_EQ(services.reservedFor, 102);
        }
        if (recorder.erased) {
            EXPECT_EQ(recorder.clockGiven, reference);
        }
    }
}

// The count of -1 has to be read as an unsigned 32-bit number: 2^32 - 1 = 4294967295 seconds.
// Widening it directly to 64 bits would keep the sign and send -1.
TEST(PreparationFlowTest, UsageCountsAsUnsigned) {
    FakeRecorder recorder;
    recorder.foundStatus = RecorderPreparation::RecorderFound;
    recorder.serialNumber = "HW2-0042";
    recorder.batteryLevel = 100;
    recorder.usageSeconds = -1;
    recorder.lifetimeMeasurements = 4;
    FakePreparationServices services;
    RecordingView view;
    PreparationFlow flow(view, {&recorder, &services, [] { return TDateTime(); }});
    flow.askBeforeErase = false;
    flow.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.closed; }));
    EXPECT_EQ(flow.result, PreparationFlow::Prepared);
    EXPECT_EQ(services.statisticsDuration, 4294967295LL);
    EXPECT_EQ(services.statisticsCount, 4);
}

TEST(PreparationFlowTest, CloseRequestActsAsAbortUntilTheEnd) {
    FakeRecorder recorder;
    FakePreparationServices services;
    RecordingView view;
    PreparationFlow flow(view, {&recorder, &services, [] { return TDateTime(); }});
    flow.start();
    // Nothing has been found yet, so the request turns into an abort and the window has to stay.
    // Asking again below changes nothing; the request is granted once the flow has closed its
    // view.
    EXPECT_FALSE(flow.closeRequested());
    EXPECT_TRUE(flow.aborting);
    EXPECT_TRUE(view.abortShown);
    EXPECT_FALSE(flow.closeRequested());
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.closed; }));
    EXPECT_EQ(flow.result, PreparationFlow::Aborted);
    EXPECT_TRUE(flow.closeRequested());
}

// The flow is held by pointer so that it can be destroyed in the middle of a run. The hook posts
// the reset instead of doing it directly, because the flow is still inside its own getAssessment
// call at that moment. The reset is queued ahead of the answer and so runs first.
TEST(PreparationFlowTest, AnswerAfterTheFlowWentIsDropped) {
    FakeRecorder recorder;
    recorder.foundStatus = RecorderPreparation::RecorderFound;
    FakePreparationServices services;
    RecordingView view;
    auto flow = std::make_unique<PreparationFlow>(
        view, PreparationFlow::Environment{&recorder, &services, [] { return TDateTime(); }});
    flow->askBeforeErase = false;
    // The window goes while the assessment is being looked up; its answer comes after.
    services.during["getAssessment"] = [&] { QTimer::singleShot(0, [&] { flow.reset(); }); };
    flow->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !flow; }));
    // Gives the late answer time to arrive; without this wait the checks could pass simply because
    // it had not yet been delivered.
    testsupport::waitFor(std::chrono::milliseconds(50));
    EXPECT_EQ(services.calls, std::vector<std::string>{"getAssessment"});
    EXPECT_FALSE(view.closed);
    // An answer that still reached the flow would have led on to the clock and the erase, as no
    // question is asked in this run.
    EXPECT_FALSE(recorder.erased);
}

} // namespace
