/*
 * Tests the rules and the call sequence behind the account window without any widgets. Input is
 * first validated, then merged into the loaded account and sent; the outcome decides whether the
 * session adopts the account and new credentials. The fake service holds its answers until a test
 * releases them, which allows closing, logging out or pressing OK again while a call is pending.
 * What the flow tells its window is recorded by a view, and the accounts it hands over are
 * collected in a list.
 */
#include "accounts/AccountInfoFlow.h"

#include "FakeAccountServices.h"

#include <gtest/gtest.h>

namespace {

const QString webServiceError = QStringLiteral("form_main_message_web_service_error");

// Passes validation as it stands. The user name equals that of the session and no password is
// filled in, so saving it asks for neither a new name nor a new password.
AccountInput validInput() {
    AccountInput input;
    input.firstName = QStringLiteral("Demo");
    input.lastName = QStringLiteral("Specialist");
    input.email = QStringLiteral("demo@example.org");
    input.userName = QStringLiteral("demo");
    input.timeZone = QStringLiteral("FLE Standard Time");
    return input;
}

// Returns valid input with one change applied, so a reported problem can be put down to that
// change.
AccountInput with(std::function<void(AccountInput&)> change) {
    AccountInput input = validInput();
    change(input);
    return input;
}

// The order is e-mail, user name, new password, old password, zone, and the first problem ends the
// check. Names are not checked, an empty e-mail is allowed, and a user name fails only if nothing
// but blanks is in it.
TEST(AccountInputValidation, FirstProblemInTheWindowsOrder) {
    const struct {
        const char* name;
        AccountInput input;
        std::optional<InputProblem> problem;
    } rows[] = {
        {"valid", validInput(), std::nullopt},
        {"empty e-mail accepted", with([](AccountInput& i) { i.email.clear(); }), std::nullopt},
        {"names not checked", with([](AccountInput& i) { i.firstName = i.lastName = QString(); }),
         std::nullopt},
        {"user name with surrounding blanks",
         with([](AccountInput& i) { i.userName = QStringLiteral(" demo "); }), std::nullopt},
        {"bad e-mail first", with([](AccountInput& i) {
             // Three faults at once; the one about the e-mail must win.
             i.email = QStringLiteral("no-at-sign");
             i.userName.clear();
             i.timeZone.reset();
         }),
         InputProblem{"form_account_text9", AccountField::Email}},
        {"blank user name", with([](AccountInput& i) { i.userName = QStringLiteral("   "); }),
         InputProblem{"form_account_text10", AccountField::UserName}},
        {"only the repeat box filled",
         with([](AccountInput& i) { i.newPasswordRepeat = QStringLiteral("abcdef"); }),
         InputProblem{"form_account_text11", AccountField::NewPassword}},
        {"five characters", with([](AccountInput& i) {
             // The minimum is six characters. The old password is right, so the length alone is at
             // fault.
             i.newPassword = i.newPasswordRepeat = QStringLiteral("abcde");
             i.oldPassword = QStringLiteral("secret");
         }),
         InputProblem{"form_account_text12", AccountField::NewPassword}},
        {"old password missing",
         with([](AccountInput& i) { i.newPassword = i.newPasswordRepeat = QStringLiteral("abcdef"); }),
         InputProblem{"form_account_text13", AccountField::OldPassword}},
        {"six characters, wrong old password", with([](AccountInput& i) {
             // Differs from "secret" by the capital letter alone: the comparison with the
             // session's password is case-sensitive.
             i.newPassword = i.newPasswordRepeat = QStringLiteral("abcdef");
             i.oldPassword = QStringLiteral("Secret");
         }),
         InputProblem{"form_account_text14", AccountField::OldPassword}},
        {"password change complete", with([](AccountInput& i) {
             // Six characters, repeated correctly, with the right old password. Passwords are
             // looked at when one of the new boxes is filled; an old password by itself is
             // ignored.
             i.newPassword = i.newPasswordRepeat = QStringLiteral("abcdef");
             i.oldPassword = QStringLiteral("secret");
         }),
         std::nullopt},
        {"old password alone is ignored", with([](AccountInput& i) { i.oldPassword = QStringLiteral("x"); }),
         std::nullopt},
        {"no zone", with([](AccountInput& i) { i.timeZone.reset(); }),
         InputProblem{"form_account_text15", AccountField::TimeZone}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(validateAccountInput(row.input, QStringLiteral("secret")), row.problem) << row.name;
}

// Editing starts from the loaded account, so phone, roles and user id, which have no box in the
// input, survive. An emptied box turns into an absent value and does not fall back to the old
// e-mail.
TEST(EditedAccount, EmptyFieldsAreLeftOutAndTheZoneIsTaken) {
    UserAccount account;
    account.userId = 1;
    account.email = QStringLiteral("old@example.org");
    account.phone = QStringLiteral("123");
    account.roles = {QStringLiteral("PRO")};
    const UserAccount edited = editedAccount(account, with([](AccountInput& i) {
                                                 i.email.clear();
                                                 i.timeZone = QStringLiteral("GTB Standard Time");
                                             }));
    EXPECT_FALSE(edited.email.has_value());
    EXPECT_EQ(edited.firstName, QStringLiteral("Demo"));
    EXPECT_EQ(edited.timeZoneName, QStringLiteral("GTB Standard Time"));
    EXPECT_EQ(edited.phone, QStringLiteral("123"));
    EXPECT_EQ(edited.roles, account.roles);
    EXPECT_EQ(edited.userId, 1);
}

// Records what the flow asks of its window. States and messages are kept as sequences because
// their order and number matter to the tests; for fields and focus the latest value is enough.
class RecordingView : public AccountInfoFlow::View {
public:
    void setControlsEnabled(bool enabled) override { enabledStates.push_back(enabled); }
    void showFields(const AccountInfoFlow::Fields& shown) override { fields = shown; }
    void showMessage(const QString& textId, DialogIcon icon) override {
        messages << textId;
        icons.push_back(icon);
    }
    // Goes through showMessage so that a service error appears in messages and icons like any
    // other box; the cause is kept in addition, to check that the failure is passed on unaltered.
    void showServiceError(const ServiceFailure& shown) override {
        showMessage(QStringLiteral("form_main_message_web_service_error"), DialogIcon::Warning);
        causes.push_back(shown);
    }
    void focus(AccountField field) override { focused = field; }
    void closeDialog() override { ++closes; }

    std::vector<bool> enabledStates;
    std::optional<AccountInfoFlow::Fields> fields;
    QStringList messages;
    std::vector<DialogIcon> icons;
    std::vector<ServiceFailure> causes;
    std::optional<AccountField> focused;
    int closes = 0;
};

// Connects the flow to the fake service and the recording view. A test sets serverAccount or
// saveOk before the call concerned is answered.
class AccountInfoFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
        services.credentialChanges.clear();
        flow.setEnvironment(
            {&services, [] { return 120; }, [this](const UserAccount& a) { adopted.push_back(a); }});
        // Reads the member when the call is answered, not when it is set up, so a test can still
        // change the account after SetUp.
        services.answers[QStringLiteral("getUserInfo")] = [this](FakeAccountServices::Call& call) {
            *call.account = serverAccount;
            return true;
        };
        services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call& call) {
            call.names->push_back(QStringLiteral("FLE Standard Time"));
            call.names->push_back(QStringLiteral("GTB Standard Time"));
            return true;
        };
        // A false saveOk is a refusal by the service in a call that itself succeeded; returning
        // false instead would be a failed call.
        services.answers[QStringLiteral("setUserInfo")] = [this](FakeAccountServices::Call& call) {
            *call.ok = saveOk;
            return true;
        };
        serverAccount.userId = 1;
        serverAccount.firstName = QStringLiteral("Demo");
        serverAccount.email = QStringLiteral("demo@example.org");
        serverAccount.timeZoneName = QStringLiteral("GTB Standard Time");
    }

    void loaded() {
        flow.load();
        services.settle();
    }
    // Needs a finished load first, since OK is ignored while a call is running.
    void saved(const AccountInput& input) {
        flow.save(input);
        services.settle();
    }
    // The most recent call. Tests of the sent values check the operation or know that a save has
    // just been settled.
    const FakeAccountServices::Call& lastSave() const { return services.history.back(); }

    FakeAccountServices services;
    RecordingView view;
    // Declared after the view because it is constructed with it; the view therefore also outlives
    // the flow.
    AccountInfoFlow flow{view};
    UserAccount serverAccount;
    bool saveOk = true;
    std::vector<UserAccount> adopted;
};

TEST_F(AccountInfoFlowTest, LoadFillsTheFieldsAndSelectsTheAccountsZone) {
    flow.load();
    // Disabled already when load returns, before any answer has arrived.
    EXPECT_EQ(view.enabledStates, std::vector<bool>{false});
    services.settle();
    EXPECT_EQ(services.started, (QStringList{"getUserInfo", "getTimeZoneNames"}));
    // The second call is the one for the zone names, and it carries the offset of 120 given in the
    // environment.
    EXPECT_EQ(services.history[1].offset, 120);
    ASSERT_TRUE(view.fields);
    // An index into the list of names: the account's "GTB Standard Time" is second, hence 1.
    EXPECT_EQ(view.fields->selectedTimeZone, 1);
    EXPECT_EQ(view.fields->firstName, QStringLiteral("Demo"));
    // The account has no last name; the absent value is shown as an empty text.
    EXPECT_EQ(view.fields->lastName, QString());
    EXPECT_EQ(view.fields->userName, QStringLiteral("demo")) << "the session's name";
    EXPECT_EQ(view.enabledStates.back(), true);
}

// The service did not list this zone. No entry is selected, so a save needs the user to choose
// one; validation refuses an absent zone.
TEST_F(AccountInfoFlowTest, UnlistedZoneSelectsNothing) {
    serverAccount.timeZoneName = QStringLiteral("Tokyo Standard Time");
    loaded();
    EXPECT_EQ(view.fields->selectedTimeZone, -1);
}

// A failed load gives one warning with its cause, fills nothing, and enables the controls again so
// that the window can be used or closed.
TEST_F(AccountInfoFlowTest, LoadFailuresShowTheServiceErrorAndKeepTheWindow) {
    services.failure.kind = ServiceFailureKind::TimedOut;
    services.failure.host = QStringLiteral("service.example");
    for (const char* failing : {"getUserInfo", "getTimeZoneNames"}) {
        services.answers[QString::fromLatin1(failing)] = [](FakeAccountServices::Call&) { return false; };
        // Assigns into the existing object and thereby clears the records while the flow keeps
        // talking to the same view.
        view = RecordingView();
        loaded();
        EXPECT_EQ(view.messages, QStringList{webServiceError}) << failing;
        EXPECT_EQ(view.causes, std::vector<ServiceFailure>{services.failure}) << failing;
        EXPECT_EQ(view.icons, std::vector<DialogIcon>{DialogIcon::Warning});
        EXPECT_FALSE(view.fields);
        EXPECT_TRUE(view.enabledStates.back());
        EXPECT_EQ(view.closes, 0);
    }
}

// Validation comes before the call: the message and focus appear at once, and the count stays at
// the two calls of the load.
TEST_F(AccountInfoFlowTest, InvalidInputSendsNothing) {
    loaded();
    flow.save(with([](AccountInput& i) { i.timeZone.reset(); }));
    EXPECT_EQ(view.messages, QStringList{"form_account_text15"});
    EXPECT_EQ(view.icons, std::vector<DialogIcon>{DialogIcon::Information});
    EXPECT_EQ(view.focused, AccountField::TimeZone);
    EXPECT_EQ(services.started.size(), 2);
}

// The name sent equals the session's, so it counts as unchanged and is left out of the request, as
// is the password. The edited account is adopted, but the credentials must not be touched.
TEST_F(AccountInfoFlowTest, NamesOnlySendNoNewNameNorPassword) {
    loaded();
    saved(with([](AccountInput& i) {
        i.lastName = QStringLiteral("Changed");
        i.email.clear();
        i.timeZone = QStringLiteral("FLE Standard Time");
    }));
    const auto& save = lastSave();
    ASSERT_EQ(save.operation, QStringLiteral("setUserInfo"));
    EXPECT_FALSE(save.newUserName);
    EXPECT_FALSE(save.newPassword);
    EXPECT_EQ(save.accountSent->lastName, QStringLiteral("Changed"));
    EXPECT_FALSE(save.accountSent->email.has_value()) << "omitted, not cleared";
    EXPECT_EQ(save.accountSent->timeZoneName, QStringLiteral("FLE Standard Time"));
    ASSERT_EQ(adopted.size(), 1u);
    EXPECT_EQ(adopted[0].timeZoneName, QStringLiteral("FLE Standard Time"));
    EXPECT_TRUE(services.credentialChanges.isEmpty());
    EXPECT_EQ(view.closes, 1);
}

TEST_F(AccountInfoFlowTest, NewNameAndPasswordSwitchTheCredentials) {
    loaded();
    saved(with([](AccountInput& i) {
        // The blanks are not trimmed: they are sent as typed and become part of the new
        // credentials.
        i.userName = QStringLiteral(" demo2 ");
        i.oldPassword = QStringLiteral("secret");
        i.newPassword = i.newPasswordRepeat = QStringLiteral("longer1");
    }));
    EXPECT_EQ(lastSave().newUserName, QStringLiteral(" demo2 "));
    EXPECT_EQ(lastSave().newPassword, QStringLiteral("longer1"));
    EXPECT_EQ(services.credentialChanges, QStringList{" demo2 /longer1"});
}

// Credentials are replaced as a pair, so a rename without a password change has to carry over
// "secret".
TEST_F(AccountInfoFlowTest, NewNameAloneKeepsThePassword) {
    loaded();
    saved(with([](AccountInput& i) { i.userName = QStringLiteral("renamed"); }));
    EXPECT_EQ(services.credentialChanges, QStringList{"renamed/secret"});
}

// The call succeeds but the service declines the name. The user is led back to that box, and since
// nothing changed on the service, neither account nor credentials may change here.
TEST_F(AccountInfoFlowTest, TakenNameChangesNothingLocally) {
    saveOk = false;
    loaded();
    saved(with([](AccountInput& i) { i.userName = QStringLiteral("plain"); }));
    EXPECT_EQ(view.messages, QStringList{"form_account_text16"});
    EXPECT_EQ(view.icons, std::vector<DialogIcon>{DialogIcon::Warning});
    EXPECT_EQ(view.focused, AccountField::UserName);
    EXPECT_TRUE(adopted.empty());
    EXPECT_TRUE(services.credentialChanges.isEmpty());
    EXPECT_EQ(view.closes, 0);
}

// Here the call itself fails, which gives the general service error instead of the message about
// the name. The controls come back on so that the user can try again.
TEST_F(AccountInfoFlowTest, SaveFailureKeepsTheWindowAndTheSession) {
    loaded();
    services.answers[QStringLiteral("setUserInfo")] = [](FakeAccountServices::Call&) { return false; };
    saved(with([](AccountInput& i) { i.userName = QStringLiteral("renamed"); }));
    EXPECT_EQ(view.messages, QStringList{webServiceError});
    EXPECT_TRUE(adopted.empty());
    EXPECT_TRUE(services.credentialChanges.isEmpty());
    EXPECT_TRUE(view.enabledStates.back());
}

TEST_F(AccountInfoFlowTest, ControlsStayOffWhileACallRuns) {
    flow.load();
    // The first answer leaves the load unfinished, so the controls must stay off; the second round
    // completes it and adds the true seen below.
    services.answerPending();
    EXPECT_EQ(view.enabledStates, std::vector<bool>{false});
    services.answerPending();
    flow.save(validInput());
    EXPECT_EQ(view.enabledStates, (std::vector<bool>{false, true, false}));
    // Repeats OK while the save is pending. Two loading calls and one save make three; a fourth
    // would send the change twice.
    flow.save(validInput());
    EXPECT_EQ(services.started.size(), 3) << "a second OK during the save starts nothing";
}

// Answers belonging to a closed showing are dropped, without fields or messages. Closing must not
// block the flow either: the next load fills the fields again.
TEST_F(AccountInfoFlowTest, LoadEndingAfterCloseDoesNotTouchTheNextShowing) {
    flow.load();
    flow.dialogClosed();
    services.settle();
    EXPECT_FALSE(view.fields);
    EXPECT_TRUE(view.messages.isEmpty());
    loaded();
    EXPECT_TRUE(view.fields);
}

// Unlike a load, a save that ends after closing still counts. The service already knows the new
// name, so keeping the old credentials would leave the session with a name that is no longer
// valid. The view is left alone: no message and no second close.
TEST_F(AccountInfoFlowTest, SaveEndingAfterCloseIsStillTakenOverSilently) {
    loaded();
    flow.save(with([](AccountInput& i) { i.userName = QStringLiteral("renamed"); }));
    flow.dialogClosed();
    services.settle();
    EXPECT_EQ(adopted.size(), 1u);
    EXPECT_EQ(services.credentialChanges, QStringList{"renamed/secret"});
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(AccountInfoFlowTest, SaveEndingAfterLogoutChangesNoSession) {
    loaded();
    flow.save(with([](AccountInput& i) { i.userName = QStringLiteral("renamed"); }));
    flow.dialogClosed();
    // Logging out empties the credentials while the save is pending. Taking over its result would
    // put "renamed" back and in effect sign the user in again, so the answer must be discarded.
    services.setCredentials(QString(), QString());
    services.settle();
    EXPECT_TRUE(adopted.empty());
    EXPECT_EQ(services.userName(), QString());
}

// The service declines to start the call, so the error comes from load itself with nothing to
// settle. The flow must not be left marked as busy, or later loads and saves would be ignored.
TEST_F(AccountInfoFlowTest, RefusedLoadShowsTheServiceError) {
    services.refuseAll = true;
    flow.load();
    EXPECT_EQ(view.messages, QStringList{webServiceError});
    EXPECT_FALSE(flow.callRunning());
}

} // namespace
