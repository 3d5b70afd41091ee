/*
 * Checks how a password resend turns the service's answer into a message, a busy state and a
 * closed dialog. The first test maps result texts to replies directly; the others go through
 * `send` with a fake service that holds the call until `settle` answers it. A recording view
 * stands in for the dialog and keeps what it was told, in order. The usual sequence is to set the
 * answer, send, settle, then read the view.
 */
#include "accounts/CredentialResend.h"

#include "FakeAccountServices.h"

#include <gtest/gtest.h>

namespace {

using Reply = CredentialResend::Reply;

// The match is exact: "success" in lower case gets the same reply as an unknown or empty result.
// Of these rows, just "Success" carries true, the flag that goes with closing the dialog.
TEST(CredentialResendReply, EachResultHasItsMessage) {
    const struct {
        const char* result;
        Reply reply;
    } rows[] = {
        {"Success", {"form_resend_credentials_text3", DialogIcon::Information, true}},
        {"UserNotFound", {"form_resend_credentials_text4", DialogIcon::Warning, false}},
        {"Email", {"form_resend_credentials_text2", DialogIcon::Warning, false}},
        {"Fault", {"form_resend_credentials_text5", DialogIcon::Warning, false}},
        {"TooManyRequests", {"form_resend_credentials_text5", DialogIcon::Warning, false}},
        {"success", {"form_resend_credentials_text5", DialogIcon::Warning, false}},
        {"", {"form_resend_credentials_text5", DialogIcon::Warning, false}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CredentialResend::replyFor(QString::fromLatin1(row.result)), row.reply) << row.result;
    // Index 3 is the "Fault" row, so a row inserted above it would change what this line compares.
    EXPECT_EQ(CredentialResend::failureReply(), rows[3].reply);
}

class RecordingView : public CredentialResend::View {
public:
    void setBusy(bool busy) override { busyStates.push_back(busy); }
    void showMessage(const QString& textId, DialogIcon icon) override {
        messages << textId;
        icons.push_back(icon);
    }
    void closeDialog() override { ++closes; }

    std::vector<bool> busyStates;
    QStringList messages;
    std::vector<DialogIcon> icons;
    int closes = 0;
};

class CredentialResendTest : public ::testing::Test {
protected:
    void answerWith(const QString& result, bool wentThrough = true) {
        // Captures by copy because the answer runs later, in `settle`, when the parameters of this
        // helper are gone.
        services.answers[QStringLiteral("resendPassword")] = [=](FakeAccountServices::Call& call) {
            *call.result = result;
            return wentThrough;
        };
    }

    FakeAccountServices services;
    RecordingView view;
    // Declared last, since it is built from the view and the services and is destroyed before
    // them.
    CredentialResend resend{view, &services};
};

TEST_F(CredentialResendTest, EmptyNameIsRefusedWithoutACall) {
    resend.send(QString());
    EXPECT_EQ(view.messages, QStringList{"form_resend_credentials_text6"});
    EXPECT_EQ(view.icons, std::vector<DialogIcon>{DialogIcon::Information});
    EXPECT_TRUE(services.started.isEmpty());
    EXPECT_TRUE(view.busyStates.empty());
}

TEST_F(CredentialResendTest, BlankNameIsSentAsTyped) {
    answerWith(QStringLiteral("Success"));
    resend.send(QStringLiteral("   "));
    // Three blanks arrive as three blanks, so the name is not trimmed. The call must still be
    // unanswered here, because `pending` reads an optional that `settle` empties.
    EXPECT_EQ(services.pending().userNameSent, QStringLiteral("   "));
    EXPECT_EQ(view.busyStates, std::vector<bool>{true});
    services.settle();
    EXPECT_EQ(view.busyStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.messages, QStringList{"form_resend_credentials_text3"});
    EXPECT_EQ(view.closes, 1);
}

TEST_F(CredentialResendTest, UnknownUserKeepsTheDialogOpen) {
    answerWith(QStringLiteral("UserNotFound"));
    resend.send(QStringLiteral("nobody"));
    services.settle();
    EXPECT_EQ(view.messages, QStringList{"form_resend_credentials_text4"});
    EXPECT_EQ(view.closes, 0);
    EXPECT_FALSE(resend.running());
}

TEST_F(CredentialResendTest, FailedCallGivesTheUnexpectedErrorMessage) {
    // The false makes the fake run the failure continuation instead of the success one.
    answerWith(QString(), false);
    resend.send(QStringLiteral("demo"));
    services.settle();
    EXPECT_EQ(view.messages, QStringList{"form_resend_credentials_text5"});
    EXPECT_EQ(view.icons, std::vector<DialogIcon>{DialogIcon::Warning});
}

TEST_F(CredentialResendTest, SecondSendWhileOneRunsStartsNothing) {
    resend.send(QStringLiteral("demo"));
    resend.send(QStringLiteral("other"));
    EXPECT_EQ(services.started, QStringList{"resendPassword"});
    // The fake would list a start it turned down, so an empty list shows the second send stopped
    // before reaching the service.
    EXPECT_TRUE(services.refused.isEmpty());
}

TEST_F(CredentialResendTest, RefusedStartTakesNoOtherCallsResult) {
    // A refused start keeps no continuation, so there is nothing to settle: `send` itself has to
    // report the error and end the busy state.
    services.refuseAll = true;
    resend.send(QStringLiteral("demo"));
    EXPECT_EQ(view.messages, QStringList{"form_resend_credentials_text5"});
    EXPECT_EQ(view.busyStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(resend.running());
}

TEST_F(CredentialResendTest, AnswerAfterTheDialogClosedIsIgnored) {
    answerWith(QStringLiteral("Success"));
    resend.send(QStringLiteral("demo"));
    resend.abandon();
    // The fake still runs the continuation of the abandoned call. The busy state was already ended
    // by `abandon` and must not be reported a second time.
    services.settle();
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(view.busyStates, (std::vector<bool>{true, false}));
}

} // namespace
