// The single-user upload over the reading facade with fake reader windows, a fake upload and a
// dispatcher the test pumps: every end of the flow, what was sent, and when the recorder is erased.
#include "workflows/single/TSingleUserHandler.h"
#include "workflows/single/tests/FlowFakes.h"

#include <gtest/gtest.h>

namespace {

// The service front: records each upload and leaves its answer to the test.
class FakeUpload : public singleflows::AccountUpload {
public:
    struct Sent {
        QString deviceName;
        int major = 0;
        int minor = 0;
        std::size_t logs = 0;
    };

    bool start(const QString* deviceName, int majorVersion, int minorVersion,
               const std::vector<IbiDataElement>* logs, Continuation onSuccess,
               Continuation onFailure) override {
        // Refuses before storing the continuations, so neither can run for this call, which is
        // what makes the handler post its own failure.
        if (busy)
            return false;
        // The name is copied out of the pointer, so the record stays valid after the handler and
        // its deviceSerial have gone.
        sent.push_back({*deviceName, majorVersion, minorVersion, logs->size()});
        // Held until the test calls one of them, which lets it look at the flow between the
        // sending and the answer.
        success = std::move(onSuccess);
        failure = std::move(onFailure);
        return true;
    }

    bool busy = false;
    std::vector<Sent> sent;
    Continuation success;
    Continuation failure;
};

IbiDataElement log(std::vector<std::uint16_t> rr) {
    IbiDataElement element;
    *element.rr = std::move(rr);
    element.duration = rrSum(*element.rr);
    return element;
}

class SingleUserHandlerTest : public ::testing::Test {
protected:
    SingleUserHandlerTest() {
        TSingleUserHandler::Environment environment;
        environment.reader = &facade.reader;
        environment.upload = &upload;
        // One object takes both roles: messages land in its said list, and show and close calls in
        // its progress list.
        environment.messages = &user;
        environment.progress = &user;
        environment.dispatcher = &facade.dispatcher;
        environment.userName = [] { return QStringLiteral("plain"); };
        handler = std::make_unique<TSingleUserHandler>(environment);
        handler->OnFinished = [this] { ++finished; };
    }

    FakeFacade facade;
    FakeUpload upload;
    RecordingMessages user;
    // Declared after the facade, the upload and the recorder of messages, so it is destroyed
    // before the objects its environment points to.
    std::unique_ptr<TSingleUserHandler> handler;
    int finished = 0;
};

// The erase box is ticked unless a case says otherwise; the fake window counts the erase calls.
TEST_F(SingleUserHandlerTest, EveryPathEndsOnceAndErasesOnlyAfterAnAcceptedUpload) {
    enum class Headers { Answered, Failed };
    enum class Window { Failed, Ok, Cancelled };
    // None means the flow must end before any upload is tried, while Refused means start is called
    // and returns false. Both expect no recorded upload.
    enum class Upload { None, Succeeds, Fails, Refused };
    struct Case {
        const char* name;
        Headers headers;
        Window window;
        std::vector<IbiDataElement> results;
        Upload upload;
        QStringList said;
        int erases;
        int uploads;
        bool eraseBox = true;
    } cases[] = {
        {"the header request fails",
         Headers::Failed,
         Window::Ok,
         {log({800})},
         Upload::None,
         {"web service error"},
         0,
         0},
        {"the read fails",
         Headers::Answered,
         Window::Failed,
         {},
         Upload::None,
         {"connection problem: Havelmoor Hartwatch 2"},
         0,
         0},
        {"the reader window is cancelled",
         Headers::Answered,
         Window::Cancelled,
         {log({800})},
         Upload::None,
         {},
         0,
         0},
        {"OK with nothing ticked: nothing stored, nothing erased",
         Headers::Answered,
         Window::Ok,
         {},
         Upload::None,
         {"nothing loaded, nothing erased"},
         0,
         0},
        {"OK with nothing ticked and the erase box not ticked",
         Headers::Answered,
         Window::Ok,
         {},
         Upload::None,
         {},
         0,
         0,
         false},
        {"the upload succeeds",
         Headers::Answered,
         Window::Ok,
         {log({800, 810}), log({700})},
         Upload::Succeeds,
         {"upload completed"},
         1,
         1},
        {"the upload fails",
         Headers::Answered,
         Window::Ok,
         {log({800})},
         Upload::Fails,
         {"web service error"},
         0,
         1},
        {"another service call runs",
         Headers::Answered,
         Window::Ok,
         {log({800})},
         Upload::Refused,
         {"web service error"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes are cleared for each case because the handler and the facade are shared by all
        // of them. Clearing upload also drops the continuations kept from the case before.
        facade.second.state = {};
        facade.headers = {};
        upload = {};
        user = {};
        finished = 0;

        // Needed in every case, since the end of the previous one reset the facade to NoDevice.
        facade.found(2);
        // The error flag outranks the result: the failed read has the flag set with result 1, the
        // value that otherwise means OK, and still must end as a connection problem. Result 2
        // stands for a cancelled window.
        facade.second.state.readOutcome.errorFlag = c.window == Window::Failed;
        facade.second.state.readOutcome.result = c.window == Window::Cancelled ? 2 : 1;
        facade.second.state.readOutcome.results = c.results;
        facade.second.state.readOutcome.eraseRequested = c.eraseBox;
        upload.busy = c.upload == Upload::Refused;

        handler->start();
        // The request for user 0 is already there when start returns, before anything is pumped.
        // The reader window's outcome matters only once this request is answered.
        ASSERT_EQ(facade.headers.requestedUser, 0);
        if (c.headers == Headers::Failed)
            facade.headers.fail();
        else
            facade.headers.answer({});
        // Takes the flow as far as it goes without the service's answer. Cases with an accepted
        // upload stop here and wait.
        facade.dispatcher.pump();
        if (c.uploads == 1) {
            EXPECT_EQ(facade.second.state.deletes, 0) << "nothing is erased before the service answers";
            EXPECT_EQ(finished, 0);
        }
        // The continuation runs inside this call and does the erase and the reset, but OnFinished
        // is only posted, so the pump below is needed before finished reaches 1.
        if (c.upload == Upload::Succeeds)
            upload.success();
        if (c.upload == Upload::Fails)
            upload.failure();
        facade.dispatcher.pump();

        // Exactly one: 0 would mean a path that never ends, 2 a path that ends twice.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(user.said, c.said);
        EXPECT_EQ(facade.second.state.deletes, c.erases);
        EXPECT_EQ(int(upload.sent.size()), c.uploads);
        EXPECT_EQ(facade.reader.deviceType, TIbiDeviceReader::NoDevice) << "the facade is reset";
        // The refused case is left out because its progress list holds a lone close: upload()
        // returns before show, then onUploadFailed closes.
        if (c.uploads == 1) {
            // The count is that of the case's own results, so the succeeding case, with two logs,
            // must send 2.
            EXPECT_EQ(upload.sent[0].logs, c.results.size());
            EXPECT_EQ(user.progress, (QStringList{"show gen_application_name form_main_text1", "close"}));
        }
    }
}

TEST_F(SingleUserHandlerTest, ReadsForTheAccountItself) {
    facade.found(2);
    handler->start();
    facade.headers.answer({});
    // No pump is needed here: the answer itself passes the request on to the reader window.
    ASSERT_EQ(facade.second.state.requests.size(), 1u);
    EXPECT_EQ(facade.second.state.requests[0].userName, QStringLiteral("plain"));
    EXPECT_EQ(facade.second.state.requests[0].userId, 0);
    // The handler passes false as the last argument of transferData, and the facade is expected to
    // turn that into a window request with checkLoaded set.
    EXPECT_TRUE(facade.second.state.requests[0].checkLoaded);
}

TEST_F(SingleUserHandlerTest, SendsTheSerialAndFirmwareOfTheSecondGenerationOnly) {
    struct Case {
        int generation;
        int major;
        int minor;
    } cases[] = {{1, -1, -1}, {2, 1, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        // Empties the list of sent uploads, so that a size of 1 below refers to this generation
        // alone.
        upload = {};
        FakeReaderState& window = facade.window(c.generation);
        window.facts.serial = QStringLiteral("SERIAL-%1").arg(c.generation);
        window.facts.majorVersion = 1;
        window.facts.minorVersion = 27;
        window.readOutcome.result = 1;
        window.readOutcome.results = {log({900})};
        facade.found(c.generation);
        handler->start();
        facade.headers.answer({});
        facade.dispatcher.pump();
        ASSERT_EQ(upload.sent.size(), 1u);
        EXPECT_EQ(upload.sent[0].deviceName, window.facts.serial);
        EXPECT_EQ(upload.sent[0].major, c.major);
        EXPECT_EQ(upload.sent[0].minor, c.minor);
        // Ends the flow so that the facade is reset before the next generation is searched for.
        upload.success();
        facade.dispatcher.pump();
    }
}

TEST_F(SingleUserHandlerTest, FinishedClosureRunsAfterTheEndingCall) {
    // Called without a started flow, since finish() alone decides when the closure runs: the count
    // stays 0 until the pump delivers the posted call.
    handler->finish();
    EXPECT_EQ(finished, 0);
    facade.dispatcher.pump();
    EXPECT_EQ(finished, 1);
}

// An answer that comes after the flow's owner has gone does nothing.
TEST_F(SingleUserHandlerTest, AnswerAfterTheHandlerHasGoneIsDropped) {
    facade.second.state.readOutcome.result = 1;
    facade.second.state.readOutcome.results = {log({900})};
    facade.found(2);
    handler->start();
    facade.headers.answer({});
    facade.dispatcher.pump();
    ASSERT_EQ(upload.sent.size(), 1u);
    // Destroys the handler while the fake still holds its success continuation. The weak reference
    // inside can no longer be locked, so the call below neither erases the recorder nor reports a
    // completed upload.
    handler.reset();
    upload.success();
    facade.dispatcher.pump();
    EXPECT_EQ(facade.second.state.deletes, 0);
    EXPECT_TRUE(user.said.isEmpty());
}

} // namespace
