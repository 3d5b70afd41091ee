/*
 * Drives the reservation check of the upload dialog against a loopback service. The check asks
 * getReservees for the recorder, then getAssessment for the reserved assessment, puts a question
 * to the user and reports one completion. The tests cover the ways out of that question,
 * reservations that leave nothing to ask, failed requests, a service already in use, a second
 * check and a dialog destroyed during a call. They compare the dialog's result, the number of
 * completions and the operations that reached the service.
 */
#include "AssociationFixture.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/ServiceErrorBox.h"
#include "testsupport/Windows.h"

#include <QLabel>
#include <QTest>

namespace {

// One dialog serves all cases of a test, so results and counters carry over from case to case; a
// loop must reset the counters before each check.
class UploadAssociation : public LoopbackAssociation {
protected:
    void SetUp() override {
        LoopbackAssociation::SetUp();
        dialog.setServices(&services);
        // Counting instead of setting a flag lets a test tell one completion from two.
        dialog.OnExecutionComplete = [this](QObject*) { ++completions; };
    }

    // Runs one check for the recorder and waits until it has completed.
    void check(const char* deviceName) {
        dialog.deviceName = QString::fromLatin1(deviceName);
        ASSERT_TRUE(dialog.checkReservation());
        // `completions` must be zero before the check starts: a count left from an earlier case
        // would end this wait at once, before the new answers arrive.
        ASSERT_TRUE(testsupport::waitUntil([this] { return completions > 0; }));
        testsupport::waitFor(std::chrono::milliseconds(50)); // nothing more arrives
    }

    TFormUploadAssociation dialog;
    int completions = 0;
};

TEST_F(UploadAssociation, EachWayOutGivesItsResult) {
    struct Case {
        const char* name;
        void (*act)(TFormUploadAssociation&);
        UploadChoice result;
    };
    std::vector<Case> cases = {
        {"upload with association",
         [](TFormUploadAssociation& d) { QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton); },
         UploadChoice::UploadAsPrepared},
        {"select person",
         [](TFormUploadAssociation& d) { QTest::mouseClick(d.ButtonPerson, Qt::LeftButton); },
         UploadChoice::ChoosePerson},
        {"enter presses the default button",
         [](TFormUploadAssociation& d) { QTest::keyClick(&d, Qt::Key_Return); }, UploadChoice::ChoosePerson},
    };
    // The ways of leaving the window without a choice, supplied by the fixture, must all count as
    // Cancel.
    for (const auto& way : waysOutWithoutOk<TFormUploadAssociation>())
        cases.push_back({way.name, way.act, UploadChoice::Cancel});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions = 0;
        prompts.associationShown = 0;
        loop.service.clearRequests();
        QString shownName;
        bool progressHidden = false;
        // Runs while the question is on screen, so what the window shows is recorded here, before
        // the action closes it. The handler captures locals of this round and is therefore
        // replaced in each round.
        prompts.onUploadAssociation = [&](TFormUploadAssociation& d) {
            shownName = d.LabelName->text();
            progressHidden = !progress.isVisible();
            // The name follows the title at a distance of 10, so its position depends on the width
            // of the translated title and cannot be a constant.
            EXPECT_EQ(d.LabelName->x(), d.LabelAssociationTitle->x() + d.LabelAssociationTitle->width() + 10);
            c.act(d);
        };
        check("HW2-0042");
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(prompts.associationShown, 1);
        EXPECT_EQ(dialog.result, c.result);
        // The ids of the reservation stay set whatever the answer, Cancel included; only `result`
        // tells the answers apart.
        EXPECT_EQ(dialog.userId, 10);
        EXPECT_EQ(dialog.assessmentId, 100);
        EXPECT_EQ(shownName, QStringLiteral("AA-1"));
        EXPECT_TRUE(progressHidden) << "the progress window closes when the question shows";
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(progress.isVisible());
        EXPECT_EQ(loop.operations(), (QStringList{"getReservees", "getAssessment"}));
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    // Confirms that the request carried the recorder's name, which the list of operations does not
    // show.
    const std::string body = loop.service.requests("getReservees").back().body;
    EXPECT_NE(body.find("HW2-0042"), std::string::npos);
}

// A reservation that leads to no known assessment is not an error: the result is ChoosePerson,
// without a question or a message. In the last case the assessment is looked up before it proves
// unknown, and the dialog must still end with an assessmentId of 0.
TEST_F(UploadAssociation, WithoutAUsableReservationNothingIsAsked) {
    const struct {
        const char* name;
        const char* device;
        QStringList operations;
    } cases[] = {
        {"no reservation", "HW2-0099", {"getReservees"}},
        {"first reservation without an assessment", "HW2-0050", {"getReservees"}},
        {"the service does not know the reserved assessment", "HW2-0052", {"getReservees", "getAssessment"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions = 0;
        prompts.associationShown = 0;
        loop.service.clearRequests();
        check(c.device);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(prompts.associationShown, 0);
        EXPECT_EQ(dialog.result, UploadChoice::ChoosePerson);
        EXPECT_EQ(dialog.assessmentId, 0);
        EXPECT_EQ(loop.operations(), c.operations);
        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
}

TEST_F(UploadAssociation, PersonWithoutANameShowsTheUserId) {
    QString shownName;
    prompts.onUploadAssociation = [&](TFormUploadAssociation& d) {
        shownName = d.LabelName->text();
        QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
    };
    // This recorder is reserved for user 12, who has no name; the id then stands in as text, both
    // in the label and in personName.
    check("HW2-0051");
    EXPECT_EQ(shownName, QStringLiteral("12"));
    EXPECT_EQ(dialog.personName, QStringLiteral("12"));
    EXPECT_EQ(dialog.result, UploadChoice::UploadAsPrepared);
    EXPECT_EQ(dialog.userId, 12);
    EXPECT_EQ(dialog.assessmentId, 104);
}

// A failing operation is tried three times before the check gives up with Cancel and one error
// message. When getAssessment fails, the service therefore sees four operations: getReservees once
// and getAssessment three times, as the first step is not repeated.
TEST_F(UploadAssociation, FailedRequestShowsTheServiceErrorAndCancels) {
    const struct {
        const char* name;
        std::function<void(UploadAssociation&)> fault;
        QStringList operations;
        ServiceFailureKind cause;
    } cases[] = {
        {"reservations: server fault",
         [](UploadAssociation& t) { t.failEveryTry("getReservees", analysis::Outcome::ServerFault); },
         {"getReservees", "getReservees", "getReservees"},
         ServiceFailureKind::ServiceFault},
        {"reservations: http error",
         [](UploadAssociation& t) { t.failEveryTry("getReservees", analysis::Outcome::HttpError); },
         {"getReservees", "getReservees", "getReservees"},
         ServiceFailureKind::ServiceFault},
        {"reservations: no answer in time",
         [](UploadAssociation& t) { t.neverAnswer("getReservees"); },
         {"getReservees", "getReservees", "getReservees"},
         ServiceFailureKind::TimedOut},
        {"assessment: server fault",
         [](UploadAssociation& t) { t.failEveryTry("getAssessment", analysis::Outcome::ServerFault); },
         {"getReservees", "getAssessment", "getAssessment", "getAssessment"},
         ServiceFailureKind::ServiceFault},
        {"assessment: no answer in time",
         [](UploadAssociation& t) { t.neverAnswer("getAssessment"); },
         {"getReservees", "getAssessment", "getAssessment", "getAssessment"},
         ServiceFailureKind::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions = 0;
        prompts.associationShown = 0;
        c.fault(*this);
        // The list of prompts grows over the cases, so each case compares with the length it
        // found.
        const std::size_t before = prompts.shown().size();
        check("HW2-0042");
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(dialog.result, UploadChoice::Cancel);
        EXPECT_EQ(prompts.associationShown, 0);
        // Fatal on a mismatch, because the next checks read the last prompt and would otherwise
        // look at an older one or at an empty list.
        ASSERT_EQ(prompts.shown().size(), before + 1);
        EXPECT_TRUE(testsupport::showsServiceFailure(prompts.shown().back().lines, front, c.cause));
        EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Error);
        EXPECT_FALSE(progress.isVisible());
        // A try the facade gave up on may reach the service only now, on a loaded machine.
        EXPECT_TRUE(testsupport::waitUntil([&] { return loop.operations().size() >= c.operations.size(); }));
        endStall();
        // Only the tail of the list is compared, so a late try left over from an earlier case
        // cannot disturb the result.
        EXPECT_EQ(loop.operations().mid(loop.operations().size() - c.operations.size()), c.operations);
        loop.service.clearRequests();
    }
}

// The second call returns false and leaves no trace: there is one request and one completion, and
// the first check still delivers its answer.
TEST_F(UploadAssociation, SecondCheckWhileOneRunsIsRefused) {
    prompts.onUploadAssociation = [](TFormUploadAssociation& d) {
        QTest::mouseClick(d.ButtonPerson, Qt::LeftButton);
    };
    dialog.deviceName = QStringLiteral("HW2-0042");
    ASSERT_TRUE(dialog.checkReservation());
    EXPECT_FALSE(dialog.checkReservation());
    ASSERT_TRUE(testsupport::waitUntil([this] { return completions > 0; }));
    // Gives a second check time to show itself; counting right after the first completion could
    // miss it.
    testsupport::waitFor(std::chrono::milliseconds(300));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loop.service.requests("getReservees").size(), 1u);
    EXPECT_EQ(dialog.result, UploadChoice::ChoosePerson);
}

// The getUsers call is started first and still holds the service when the check begins. The check
// itself is accepted, but its request is not: it completes with Cancel and one message, and
// getReservees never reaches the service.
TEST_F(UploadAssociation, CheckWhileAnotherCallHoldsTheServiceFailsCleanly) {
    std::vector<User*> users;
    int otherAnswers = 0;
    // The other call reports through the front's own handler, which the failing check must leave
    // in place.
    front.onSuccess = [&](QObject*) { ++otherAnswers; };
    loop.service.script("getUsers", analysis::Outcome(analysis::Outcome::Normal, 300));
    ASSERT_TRUE(front.getUsers(nullptr, nullptr, nullptr, nullptr, false, nullptr, &users));
    check("HW2-0042");
    EXPECT_EQ(dialog.result, UploadChoice::Cancel);
    EXPECT_EQ(prompts.messages(),
              QStringList{testsupport::englishText("form_main_message_web_service_error")});
    // The running call writes into `users`, so it has to finish before the vector is read and goes
    // out of scope.
    ASSERT_TRUE(waitForFront());
    testsupport::waitFor(std::chrono::milliseconds(100));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(otherAnswers, 1) << "the running call keeps its own answer";
    EXPECT_TRUE(loop.service.requests("getReservees").empty());
    // The users delivered by the call belong to the caller.
    for (User* user : users)
        delete user;
}

TEST_F(UploadAssociation, AnswerAfterTheWindowHasGoneIsDropped) {
    loop.service.script("getReservees", analysis::Outcome(analysis::Outcome::Normal, 300));
    // A dialog of its own, because the fixture's dialog cannot be destroyed in the middle of a
    // test.
    auto early = std::make_unique<TFormUploadAssociation>();
    early->setServices(&services);
    early->OnExecutionComplete = [this](QObject*) { ++completions; };
    early->deviceName = QStringLiteral("HW2-0042");
    ASSERT_TRUE(early->checkReservation());
    // The answer is still outstanding here, so the reply arrives when its dialog no longer exists.
    early.reset();
    ASSERT_TRUE(waitForFront());
    testsupport::waitFor(std::chrono::milliseconds(200));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(prompts.associationShown, 0);
    // Without a getAssessment request it is clear that the first reply did not start the next
    // step.
    EXPECT_TRUE(loop.service.requests("getAssessment").empty());
}

} // namespace
