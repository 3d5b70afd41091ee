// The one-operation workers: attempts and final states, and the retry rule for operations that
// create data on the server.
#include "XmlQuery.h"
#include "records/IbiDataElement.h"
#include "testsupport/LoopbackService.h"
#include "webservice/OperationWorkers.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace testsupport;
using namespace wstest;
using analysis::Outcome;

namespace {

// A worker whose attempts give scripted results: 'T' true, 'F' false, 'X' an exception.
class ScriptedWorker : public ThreadOperation {
public:
    // Each attempt uses up one character. The script needs one for every expected attempt, since
    // at() throws past the end and that would look like an 'X'.
    ScriptedWorker(WSApi& api, std::string results) : ThreadOperation(api), results_(std::move(results)) {}
    // Raised on the worker's thread before the outcome is known, so attempts that throw count too.
    // Read it after waitFor().
    int calls = 0;

protected:
    bool operation() override {
        const char result = results_.at(calls++);
        if (result == 'X')
            throw std::runtime_error("attempt failed hard");
        return result == 'T';
    }

private:
    std::string results_;
};

// Starts the worker and blocks until it has finished, then returns its final status. Because of
// the wait, a test can pass pointers to its own local variables.
template <class Worker, class... Args> int runToEnd(Args&&... args) {
    vcl::ThreadPtr<Worker> worker(new Worker(std::forward<Args>(args)...));
    worker->start();
    worker->waitFor();
    return worker->status();
}

TEST(ThreadOperation, attemptsUntilTheFirstSuccess) {
    struct Row {
        const char* results;
        int calls;
        int status;
    };
    // "FFF" shows the limit of three attempts. "X" and "FX" show that an exception ends the work
    // at once: "FX" stops after 2 calls although a third attempt was left.
    const Row rows[] = {{"T", 1, vcl::Thread::Done},
                        {"FFT", 3, vcl::Thread::Done},
                        {"FFF", 3, vcl::Thread::Failed},
                        {"X", 1, vcl::Thread::Failed},
                        {"FX", 2, vcl::Thread::Failed}};
    WSApi api;
    for (const Row& row : rows) {
        vcl::ThreadPtr<ScriptedWorker> worker(new ScriptedWorker(api, row.results));
        EXPECT_EQ(worker->status(), vcl::Thread::Idle);
        worker->start();
        worker->waitFor();
        EXPECT_EQ(worker->calls, row.calls) << row.results;
        EXPECT_EQ(worker->status(), row.status) << row.results;
    }
}

TEST(Workers, failedReadsAreRetried) {
    LoopbackService loop;
    // Two scripted faults use up the first two attempts and the third one succeeds, hence 3
    // requests. The list holds just the 2 users of that last answer, so failed attempts append
    // nothing.
    loop.service.script("getUsers", Outcome::ServerFault, 2);
    std::vector<User*> users;
    EXPECT_EQ(runToEnd<ThreadGetUsers>(loop.api, nullptr, nullptr, nullptr, nullptr, false, nullptr, &users),
              vcl::Thread::Done);
    EXPECT_EQ(loop.service.requests("getUsers").size(), 3u);
    EXPECT_EQ(users.size(), 2u);
    for (User* user : users)
        delete user;
}

TEST(Workers, uploadAnsweredWithAFaultIsSentOnce) {
    struct Row {
        bool acceptFault;
        int status;
    };
    for (const Row row : {Row{false, vcl::Thread::Failed}, Row{true, vcl::Thread::Done}}) {
        LoopbackService loop;
        // The fault is scripted for three requests, so a wrong retry would meet it again and show
        // up in the request count. acceptFault changes the final status only; the upload is sent
        // once either way.
        loop.service.script("createMeasurements", Outcome::FaultElement, 3);
        const std::vector<IbiDataElement> logs{IbiDataElement()};
        EXPECT_EQ(runToEnd<ThreadUploadRriData>(loop.api, nullptr, nullptr, nullptr, -1, -1, &logs,
                                                row.acceptFault),
                  row.status);
        EXPECT_EQ(loop.service.requests("createMeasurements").size(), 1u) << row.acceptFault;
    }
}

TEST(Workers, uploadWhoseAnswerIsLostIsNotSentAgain) {
    LoopbackService loop;
    // The service has stored the measurement although its answer never arrives, as the last check
    // shows. A retry would create it a second time, so the worker has to fail instead.
    loop.service.script("createMeasurements", Outcome::Drop);
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    EXPECT_EQ(runToEnd<ThreadUploadRriData>(loop.api, nullptr, nullptr, nullptr, -1, -1, &logs, false),
              vcl::Thread::Failed);
    EXPECT_EQ(loop.service.requests("createMeasurements").size(), 1u);
    loop.service.withData([](analysis::ServiceData& data) { EXPECT_EQ(data.measurements.size(), 1u); });
}

TEST(Workers, uploadThatNeverLeftIsRetried) {
    LoopbackService loop;
    const QString live = QString::fromStdString(loop.service.baseAddress());
    // Starting and stopping a second service yields a well-formed address at which nothing listens
    // any more. The connection fails before any data is sent, which is the case where repeating an
    // upload cannot duplicate it.
    analysis::AnalysisService closed;
    ASSERT_TRUE(closed.start());
    const QString dead = QString::fromStdString(closed.baseAddress());
    closed.stop();
    loop.api.setServerAddress(dead);
    int attempts = 0;
    // The hook runs once per attempt. The first attempt still goes to the dead address and fails;
    // the second reads the live one and succeeds, giving 2 attempts but a single stored
    // measurement.
    loop.api.setCallHookForTests([&](const char*) {
        if (++attempts == 1)
            loop.api.setServerAddress(live); // the running attempt keeps its own snapshot
    });
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    EXPECT_EQ(runToEnd<ThreadUploadRriData>(loop.api, nullptr, nullptr, nullptr, -1, -1, &logs, false),
              vcl::Thread::Done);
    EXPECT_EQ(attempts, 2);
    loop.service.withData([](analysis::ServiceData& data) { EXPECT_EQ(data.measurements.size(), 1u); });
}

TEST(Workers, refusedUserIsSentAgainWithoutItsPersonName) {
    LoopbackService loop;
    User user;
    user.firstName = QStringLiteral("Dora");
    user.personName = QStringLiteral("AA-1"); // already taken
    user.manualPersonId = true;
    std::int64_t newUserId = 0;
    bool ok = false;
    // The first request is refused because of the taken name. The second goes out without it and
    // with manualPersonId false, and creates the person. The caller's record must keep both
    // values, so the worker may not edit it in place.
    EXPECT_EQ(runToEnd<ThreadUpdateUser>(loop.api, &user, &newUserId, &ok), vcl::Thread::Done);
    EXPECT_TRUE(ok);
    EXPECT_GT(newUserId, 0);
    const auto requests = loop.service.requests("updateUser");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(elementText(requests[1].body, "personName"), "<absent>");
    EXPECT_EQ(elementText(requests[1].body, "manualPersonId"), "false");
    EXPECT_EQ(user.personName, QStringLiteral("AA-1"));
    EXPECT_TRUE(user.manualPersonId);
}

TEST(Workers, refusedUserWithoutPersonNameIsSentOnce) {
    LoopbackService loop;
    loop.service.script("updateUser", Outcome::FaultElement);
    User user;
    user.firstName = QStringLiteral("Eero");
    std::int64_t newUserId = 0;
    // With no person name to drop, a second request would be the same, so none is sent. The status
    // is still Done because the call was answered; only ok, true beforehand, tells of the refusal.
    bool ok = true;
    EXPECT_EQ(runToEnd<ThreadUpdateUser>(loop.api, &user, &newUserId, &ok), vcl::Thread::Done);
    EXPECT_FALSE(ok);
    EXPECT_EQ(loop.service.requests("updateUser").size(), 1u);
}

TEST(Workers, searchVariantsAndAbsentArguments) {
    LoopbackService loop;
    std::vector<User*> users;
    const QString last = QStringLiteral("Berg");
    // This worker takes no filter flags: it asks for open assessments itself and leaves the
    // professional limit off. Null arguments send no element.
    EXPECT_EQ(runToEnd<ThreadGetUsersWithOpenAssessments>(loop.api, nullptr, &last, nullptr, nullptr, &users),
              vcl::Thread::Done);
    const std::string body = loop.service.requests("getUsers").back().body;
    EXPECT_EQ(elementText(body, "onlyWithOpenAssessment"), "true");
    EXPECT_EQ(elementText(body, "onlyPro"), "false");
    EXPECT_FALSE(hasElement(body, "username"));
    EXPECT_FALSE(hasElement(body, "birthDate"));
    EXPECT_TRUE(users.empty()); // Bert's only assessment is complete

    std::vector<Assessment*> assessments;
    EXPECT_EQ(runToEnd<ThreadGetAssessments>(loop.api, nullptr, nullptr, nullptr, &assessments),
              vcl::Thread::Done);
    EXPECT_FALSE(hasElement(loop.service.requests("getAssessments").back().body, "userId"));
    EXPECT_EQ(assessments.size(), 2u);
    for (Assessment* assessment : assessments)
        delete assessment;
}

} // namespace
