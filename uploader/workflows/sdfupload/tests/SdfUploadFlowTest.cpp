// The SDF upload's logic with its real worker over real files, against scripted service answers.
#include "workflows/sdfupload/SdfUploadFlow.h"

#include "SdfFixtures.h"
#include "shell/common/TCommon.h"
#include "testsupport/Waiting.h"

#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using sdfupload::SdfUploadFlow;
using Message = SdfUploadFlow::Message;

namespace {

// Answers the flow from a script and records what it was asked to send. An accepted call is
// answered from the event loop or held back, not from inside uploadMeasurements, so a test has to
// keep events running until the answer arrives.
class ScriptedServices : public sdfupload::SdfUploadServices {
public:
    enum class Answer { Success, Failure, Refused, Held };

    struct Call {
        std::int64_t userId;
        std::vector<IbiDataElement> logs;
    };

    bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                            Continuation onSuccess, Continuation onFailure) override {
        Answer answer = Answer::Success;
        // An empty script means Success, so {Success, Failure} decides the first two calls and a
        // third would succeed again.
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        // A refusal returns before the call is recorded and runs neither continuation, which is
        // why the busy case expects 0 calls.
        if (answer == Answer::Refused)
            return false;
        calls.push_back({*userId, *logs});
        // Keeps just the success continuation. The upload then counts as under way until the test
        // calls held() itself.
        if (answer == Answer::Held) {
            held = std::move(onSuccess);
            return true;
        }
        // The chosen continuation is copied into the lambda because the parameters are gone by the
        // time the timer fires.
        QTimer::singleShot(0, [c = answer == Answer::Success ? onSuccess : onFailure] { c(); });
        return true;
    }

    ServiceFailure lastFailure() const override { return failure; }

    std::deque<Answer> script;
    std::vector<Call> calls;
    Continuation held;
    ServiceFailure failure{ServiceFailureKind::ConnectionLost, QStringLiteral("127.0.0.1"), 8443};
};

// Keeps the latest value of each display state and collects skipped files and final messages in
// order, so a message shown twice would be noticed.
class RecordingView : public SdfUploadFlow::View {
public:
    void setRemainingCount(int count) override { remaining = count; }
    void clearSkipped() override { skipped.clear(); }
    void addSkipped(const QString& fileName, const QString& reasonTextId, const QString& value) override {
        // Trimming drops the trailing space when a reason has no value: "b.sdf
        // form_sdf_upload_text10", but "d.sdf form_sdf_upload_text18 5" with one.
        skipped << (fileName + u' ' + reasonTextId + u' ' + value).trimmed();
    }
    void showProgressMode(bool on) override { progress = on; }
    void setTimerEnabled(bool enabled) override { timer = enabled; }
    void showFinalMessage(Message message, const ServiceFailure& failure) override {
        messages.push_back(message);
        cause = failure;
    }
    void closeWindow() override { closed = true; }

    // Starts at -1, a count no test expects, so a flow that never reports its count fails the
    // comparison.
    int remaining = -1;
    QStringList skipped;
    bool progress = false;
    bool timer = false;
    std::vector<Message> messages;
    ServiceFailure cause;
    bool closed = false;
};

// Three files: a.sdf with a zipped 8-bit companion, b.sdf with a start but no RR values, c.sdf
// with a plain 16-bit companion.
class SdfUploadFlowTest : public ::testing::Test, protected SdfFixtures {
protected:
    void SetUp() override {
        const QString a = writeSdf("a.sdf", exampleStart(), beats(200, 810));
        ASSERT_TRUE(writeZippedCompanion(a, samples8(120)));
        ASSERT_FALSE(writeSdf("b.sdf", exampleStart(), {}).isEmpty());
        // Starts 3,600,000 ms, one hour, after a.sdf. The beat count and length differ too, so the
        // two measurements cannot be mistaken for each other.
        const QString c = writeSdf("c.sdf", exampleStart() + TCommon::msToDateTime(3600000), beats(300, 790));
        ASSERT_TRUE(writePlainCompanion(c, samples16(40)));
        files = {path("a.sdf"), path("b.sdf"), path("c.sdf")};
        flow->setEnvironment({&services, tempRoot.path()});
    }

    // Polls as the window's timer does until the worker's end has been seen.
    void runToEnd() {
        // poll() runs before running() is read, so an end noticed by that poll finishes the wait
        // at once.
        ASSERT_TRUE(testsupport::waitUntil([this] {
            flow->poll();
            return !flow->running();
        }));
        EXPECT_FALSE(view.timer);
    }

    QTemporaryDir tempRoot;
    QStringList files;
    ScriptedServices services;
    RecordingView view;
    // Declared last and so destroyed first, while the view and the services it was given still
    // exist.
    std::unique_ptr<SdfUploadFlow> flow = std::make_unique<SdfUploadFlow>(view);
};

TEST_F(SdfUploadFlowTest, AnswersDecideWhatIsSentListedAndSaid) {
    using Answer = ScriptedServices::Answer;
    // The files are taken in the order a, b, c, and b.sdf is skipped without a service call, so a
    // full pass makes 2 calls. If the second call fails, a.sdf is sent, b.sdf is listed and c.sdf
    // remains: 1 left. A failed or refused first call leaves all 3, and b.sdf is not reached.
    const struct {
        const char* name;
        std::deque<Answer> script;
        std::size_t calls;
        QStringList skipped;
        int remaining;
        Message message;
        bool closed;
    } cases[] = {
        {"every upload answered",
         {},
         2,
         {"b.sdf form_sdf_upload_text10"},
         0,
         Message::CompleteWithSkipped,
         false},
        {"first upload fails", {Answer::Failure}, 1, {}, 3, Message::ServiceError, true},
        {"second upload fails",
         {Answer::Success, Answer::Failure},
         2,
         {"b.sdf form_sdf_upload_text10"},
         1,
         Message::ServiceError,
         true},
        {"service busy", {Answer::Refused}, 0, {}, 3, Message::ServiceError, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning in place clears the records but keeps the object the flow was constructed
        // with. The flow itself is reused, so the cases also check that it can start again after a
        // failed pass.
        view = RecordingView();
        services.calls.clear();
        services.script = c.script;
        flow->start(files, 4711);
        EXPECT_TRUE(view.progress);
        EXPECT_TRUE(view.timer);
        runToEnd();
        EXPECT_EQ(services.calls.size(), c.calls);
        EXPECT_EQ(view.skipped, c.skipped);
        EXPECT_EQ(view.remaining, c.remaining);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0], c.message);
        EXPECT_EQ(view.closed, c.closed);
        // The skipped list replaces the progress view only when it is shown at the end.
        EXPECT_EQ(view.progress, c.message != Message::CompleteWithSkipped);
        // The busy case is left out: its call was refused, so no upload failed with
        // services.failure as the cause.
        if (c.message == Message::ServiceError && c.calls > 0) {
            EXPECT_EQ(view.cause, services.failure);
        }
    }
}

TEST_F(SdfUploadFlowTest, EachMeasurementGoesAloneToThePersonWithItsAcceleration) {
    flow->start(files, 4711);
    runToEnd();
    // b.sdf makes no call, so index 1 below is c.sdf.
    ASSERT_EQ(services.calls.size(), 2u);
    for (const auto& call : services.calls) {
        EXPECT_EQ(call.userId, 4711);
        ASSERT_EQ(call.logs.size(), 1u);
    }
    const IbiDataElement& a = services.calls[0].logs[0];
    EXPECT_EQ(a.start, exampleStart());
    EXPECT_EQ(*a.rr, beats(200, 810));
    EXPECT_EQ(*a.acc8Samples, samples8(120));
    const IbiDataElement& c = services.calls[1].logs[0];
    EXPECT_EQ(*c.rr, beats(300, 790));
    EXPECT_TRUE(c.acc16bit);
    EXPECT_EQ(*c.acc16Samples, samples16(40));
}

// A file whose reading stopped at a line is listed with that line and nothing of it is sent.
TEST_F(SdfUploadFlowTest, RefusedLineIsListedWithItsNumber) {
    // The last line has the letter O in place of a zero. It is the fifth line, counting both
    // section lines and STARTTIME, hence the 5 in the expected entry. The valid 800 before it is
    // not sent either.
    ASSERT_FALSE(
        writeText("d.sdf", "[HEADER]\r\nSTARTTIME=11.09.2015 07:05.30\r\n[CUSTOM1]\r\n800\r\n8O0\r\n")
            .isEmpty());
    flow->start({path("d.sdf"), path("c.sdf")}, 1);
    runToEnd();
    EXPECT_EQ(view.skipped, QStringList{"d.sdf form_sdf_upload_text18 5"});
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(*services.calls[0].logs[0].rr, beats(300, 790));
    EXPECT_EQ(view.messages, std::vector<Message>{Message::CompleteWithSkipped});
}

// Without b.sdf there is no list to leave on screen, so the message is Complete and the window
// closes.
TEST_F(SdfUploadFlowTest, NothingSkippedEndsWithTheCompleteMessage) {
    flow->start({path("a.sdf"), path("c.sdf")}, 1);
    runToEnd();
    EXPECT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(view.messages, std::vector<Message>{Message::Complete});
    EXPECT_TRUE(view.closed);
}

TEST_F(SdfUploadFlowTest, AbortLetsTheRunningUploadFinishAndSendsNothingAfterIt) {
    services.script = {ScriptedServices::Answer::Held};
    flow->start(files, 4711);
    // Waits until the service has taken the first upload, so the abort falls in the middle of it.
    ASSERT_TRUE(testsupport::waitUntil([this] { return bool(services.held); }));
    flow->abort();
    // Gives the worker time to react to the abort. A flow that dropped the running upload would
    // show up as ended in the poll that follows.
    testsupport::waitFor(std::chrono::milliseconds(100));
    flow->poll();
    EXPECT_TRUE(flow->running()) << "the upload under way is waited for";
    services.held();
    runToEnd();
    EXPECT_EQ(services.calls.size(), 1u);
    EXPECT_EQ(view.messages, std::vector<Message>{Message::Aborted});
    EXPECT_TRUE(view.closed);
    // The upload finished after the abort still counts as done: 3 files less a.sdf leaves 2.
    EXPECT_EQ(view.remaining, 2);
}

// The second scripted answer belongs to c.sdf, since b.sdf is skipped without a call. The abort
// therefore comes during the last file, with b.sdf already listed, and Aborted must win over
// CompleteWithSkipped although nothing was left to send.
TEST_F(SdfUploadFlowTest, AbortAfterASkippedFileStillSaysAborted) {
    services.script = {ScriptedServices::Answer::Success, ScriptedServices::Answer::Held};
    flow->start(files, 4711);
    ASSERT_TRUE(testsupport::waitUntil([this] { return bool(services.held); }));
    flow->abort();
    services.held();
    runToEnd();
    EXPECT_EQ(view.skipped, QStringList{"b.sdf form_sdf_upload_text10"});
    EXPECT_EQ(view.messages, std::vector<Message>{Message::Aborted});
}

// The flow is destroyed while its upload is held. The continuation lives on in the services, so
// calling it afterwards must neither reach the destroyed flow nor give the view a message.
TEST_F(SdfUploadFlowTest, AnswerAfterTheWindowWentIsDropped) {
    services.script = {ScriptedServices::Answer::Held};
    flow->start(files, 4711);
    ASSERT_TRUE(testsupport::waitUntil([this] { return bool(services.held); }));
    flow.reset();
    services.held();
    EXPECT_EQ(services.calls.size(), 1u);
    EXPECT_TRUE(view.messages.empty());
}

} // namespace
