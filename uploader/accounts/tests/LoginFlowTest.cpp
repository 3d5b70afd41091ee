/*
 * Tests the login sequence without a window: version check, account check, user info, zone names
 * and, when a zone is chosen, saving the account. A `Script` holds the answers of one login; the
 * fixture's service answers and environment callbacks read it when they are called, so a test
 * changes the script and then starts the flow. The fake service keeps one call at a time, and
 * `settle` runs the chain to its end while `answerPending` moves it by one step. A table covers
 * the branches; the single tests after it cover refused starts, cancelled attempts, repeated
 * logins and the lifetime of the flow.
 */
#include "accounts/LoginFlow.h"

#include "FakeAccountServices.h"

#include <gtest/gtest.h>

namespace {

const QString webServiceError = QStringLiteral("form_main_message_web_service_error");
const QString updateUrl = QStringLiteral("https://service.example/files/setup.bin");

// Keeps the order of the enabled states, but just the latest message and cause. A test that
// repeats an attempt has to reset the cause itself to notice a new one.
class RecordingView : public LoginFlow::View {
public:
    void setControlsEnabled(bool enabled) override { enabledStates.push_back(enabled); }
    void showMessage(const QString& textId) override { message = textId; }
    void showServiceError(const ServiceFailure& shown) override {
        // Stores the text id of the service error, so tests can compare service errors and
        // ordinary messages through the same field.
        message = webServiceError;
        cause = shown;
    }
    void clearCredentials() override { ++credentialClears; }
    void closeDialog() override { ++closes; }

    std::vector<bool> enabledStates;
    QString message;
    ServiceFailure cause;
    int credentialClears = 0;
    int closes = 0;
};

// The service's answers of one login and what the user does in between.
struct Script {
    // The defaults describe a login that succeeds without questions: current version, valid
    // account, and a zone that is among the offered names.
    QString versionStatus = QStringLiteral("Current");
    QString accountStatus = LoginFlow::statusValid;
    QString accountZone = QStringLiteral("Europe/Helsinki");
    std::vector<QString> zoneNames{QStringLiteral("Europe/Helsinki"), QStringLiteral("Europe/Riga")};
    bool updateStarted = false;
    // Without a value the zone choice counts as cancelled.
    std::optional<QString> chosenZone;
    bool saveOk = true;
    // Names the call that fails. The empty default equals no operation name, so by default each
    // answer reports success.
    QString failingOperation;
};

class LoginFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is filled by position: services, loading and storing the name, reference
        // time, this computer's offset, zone choice, update offer, update-required message,
        // closing the main window. Entries of the same type could be swapped without a compile
        // error.
        flow.setEnvironment({&services, [] { return QStringLiteral("remembered"); },
                             [this](const QString& name) { storedNames << name; },
                             [this](TDateTime time) { referenceTimes.push_back(time); }, [] { return 120; },
                             [this](const std::vector<QString>& names) {
                                 // Noted before the choice is returned, so a cancelled choice
                                 // counts as offered too.
                                 offeredZones.push_back(names);
                                 return script.chosenZone;
                             },
                             [this](const QString& url) {
                                 offeredUpdates << url;
                                 return script.updateStarted;
                             },
                             [this] { ++updateRequiredMessages; }, [this] { ++mainWindowCloses; }});
        services.answers[QStringLiteral("checkVersion")] = [this](FakeAccountServices::Call& call) {
            *call.status = script.versionStatus;
            *call.updateUrl = updateUrl;
            // The results are written even when the call is made to fail. A flow that used them
            // regardless would go on to the next call, and the expected list of calls would catch
            // it.
            return call.operation != script.failingOperation;
        };
        services.answers[QStringLiteral("isAccountValid")] = [this](FakeAccountServices::Call& call) {
            *call.status = script.accountStatus;
            return call.operation != script.failingOperation;
        };
        services.answers[QStringLiteral("getUserInfo")] = [this](FakeAccountServices::Call& call) {
            // A value other than the default 0, so tests can tell a filled account from an emptied
            // one.
            call.account->userId = 7;
            call.account->timeZoneName = script.accountZone;
            call.account->roles = {QStringLiteral("PRO")};
            *call.serverTime = serverTime;
            *call.serviceOffset = 180;
            // The service offset of 180 written above differs from the environment's 120, so a
            // test can see which of the two is passed on when zone names are requested.
            return call.operation != script.failingOperation;
        };
        services.answers[QStringLiteral("getTimeZoneNames")] = [this](FakeAccountServices::Call& call) {
            *call.names = script.zoneNames;
            return call.operation != script.failingOperation;
        };
        services.answers[QStringLiteral("setUserInfo")] = [this](FakeAccountServices::Call& call) {
            *call.ok = script.saveOk;
            return call.operation != script.failingOperation;
        };
    }

    // Runs one attempt to its end, including the calls its continuations start. Use `start` alone
    // when a test has to look at the state between calls.
    void logIn(bool remember = true) {
        flow.start(QStringLiteral("demo"), QStringLiteral("secret"), remember);
        services.settle();
    }

    Script script;
    FakeAccountServices services;
    RecordingView view;
    // Built after the view it is given, and destroyed before both the view and the services.
    LoginFlow flow{view, QStringLiteral("Havelmoor Zeredira"), QStringLiteral("3.1.2.0")};
    QStringList storedNames;
    std::vector<TDateTime> referenceTimes;
    std::vector<std::vector<QString>> offeredZones;
    QStringList offeredUpdates;
    int updateRequiredMessages = 0;
    int mainWindowCloses = 0;
    const TDateTime serverTime = TDateTime::encode(2024, 5, 6, 7, 8, 9);
};

// The calls of a login that needs no saving; rows with a chosen zone append `setUserInfo`.
const QStringList fullChain{"checkVersion", "isAccountValid", "getUserInfo", "getTimeZoneNames"};
const QStringList untilAccount{"checkVersion", "isAccountValid"};

// Rows are filled by position. After the message come: logged in, program ends, then the counts of
// update-required messages, updates offered and zone choices. The three counts are plain integers,
// so a swapped pair compiles.
struct BranchCase {
    const char* name;
    Script script;
    QStringList calls;
    QString message;
    bool loggedIn;
    bool programEnds;
    int updateRequiredMessages;
    int updatesOffered;
    int zoneChoices;
};

// Lets a row name just what differs from the default login; it changes a fresh script and returns
// it.
Script with(std::function<void(Script&)> change) {
    Script script;
    change(script);
    return script;
}

class LoginBranches : public LoginFlowTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(LoginBranches, FollowTheAnswers) {
    const BranchCase& row = GetParam();
    // The answers read the fixture's script, not the row, so it must be copied before the login
    // starts.
    script = row.script;
    logIn();
    EXPECT_EQ(services.started, row.calls);
    EXPECT_EQ(view.message, row.message);
    EXPECT_EQ(flow.loggedIn(), row.loggedIn);
    EXPECT_EQ(mainWindowCloses, row.programEnds ? 1 : 0);
    EXPECT_EQ(updateRequiredMessages, row.updateRequiredMessages);
    EXPECT_EQ(offeredUpdates.size(), row.updatesOffered);
    EXPECT_EQ(offeredZones.size(), std::size_t(row.zoneChoices));
    // The condition groups as (logged in or program ends) ? 1 : 0. The dialog closes once in
    // either case and stays open after a refused or failed login.
    EXPECT_EQ(view.closes, row.loggedIn || row.programEnds ? 1 : 0);
    // An ASSERT, because reading the last element of an empty vector on the next line would be
    // undefined.
    ASSERT_FALSE(view.enabledStates.empty());
    EXPECT_TRUE(view.enabledStates.back()) << "the dialog ends usable";
    EXPECT_FALSE(flow.attemptRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginBranches,
    ::testing::Values(
        BranchCase{"CurrentVersionValidAccountKnownZone", Script{}, fullChain, "", true, false, 0, 0, 0},
        BranchCase{"EmptyVersionStatusGoesOn", with([](Script& s) { s.versionStatus = ""; }), fullChain, "",
                   true, false, 0, 0, 0},
        BranchCase{"OutOfDateUpdateDeclinedGoesOn", with([](Script& s) { s.versionStatus = "OutOfDate"; }),
                   fullChain, "", true, false, 0, 1, 0},
        BranchCase{"OutOfDateUpdateStartedEndsProgram",
                   with([](Script& s) {
                       // An outdated version may continue when the update is declined, as in the
                       // row above. Once the update starts, the chain stops after the version
                       // check.
                       s.versionStatus = "OutOfDate";
                       s.updateStarted = true;
                   }),
                   {"checkVersion"},
                   "",
                   false,
                   true,
                   0,
                   1,
                   0},
        BranchCase{"UnsupportedUpdateDeclinedEndsProgram",
                   with([](Script& s) { s.versionStatus = "Unsupported"; }),
                   {"checkVersion"},
                   "",
                   false,
                   true,
                   1,
                   1,
                   0},
        BranchCase{"UnsupportedUpdateStartedEndsProgram",
                   with([](Script& s) {
                       // Compare the row above: when the update is declined, the update-required
                       // message is shown once. Here the update starts, so the count is 0, yet the
                       // program ends in both.
                       s.versionStatus = "Unsupported";
                       s.updateStarted = true;
                   }),
                   {"checkVersion"},
                   "",
                   false,
                   true,
                   0,
                   1,
                   0},
        BranchCase{"VersionStatusInOtherCaseIsCurrent",
                   with([](Script& s) { s.versionStatus = "outofdate"; }), fullChain, "", true, false, 0, 0,
                   0},
        BranchCase{"InvalidCredentials", with([](Script& s) { s.accountStatus = "Invalid credentials"; }),
                   untilAccount, "form_login_invalid_creds", false, false, 0, 0, 0},
        BranchCase{"ClosedAccount", with([](Script& s) { s.accountStatus = "Expired"; }), untilAccount,
                   "form_login_expired_account", false, false, 0, 0, 0},
        BranchCase{"ValidInOtherCaseIsClosed", with([](Script& s) { s.accountStatus = "valid"; }),
                   untilAccount, "form_login_expired_account", false, false, 0, 0, 0},
        BranchCase{"ValidWithTrailingBlankIsClosed", with([](Script& s) { s.accountStatus = "Valid "; }),
                   untilAccount, "form_login_expired_account", false, false, 0, 0, 0},
        BranchCase{"ZoneInOtherCaseAskedAndCancelled",
                   with([](Script& s) { s.accountZone = "europe/helsinki"; }), fullChain, "", true, false, 0,
                   0, 1},
        BranchCase{"ZoneChosenAndSaved", with([](Script& s) {
                       // "Asia/Tokyo" is not among the default names, so the choice is offered
                       // once, and the chosen zone leads to a fifth call.
                       s.accountZone = "Asia/Tokyo";
                       s.chosenZone = "Europe/Riga";
                   }),
                   fullChain + QStringList{"setUserInfo"}, "", true, false, 0, 0, 1},
        BranchCase{"ZoneSaveRefusedStillLogsIn", with([](Script& s) {
                       s.accountZone = "Asia/Tokyo";
                       s.chosenZone = "Europe/Riga";
                       // The call goes through but the service declines to save. That does not
                       // stop the login, unlike the last row, where the call itself fails.
                       s.saveOk = false;
                   }),
                   fullChain + QStringList{"setUserInfo"}, "", true, false, 0, 0, 1},
        BranchCase{"NoZoneNamesCancelledLogsIn", with([](Script& s) { s.zoneNames.clear(); }), fullChain, "",
                   true, false, 0, 0, 1},
        BranchCase{"VersionCheckFails",
                   with([](Script& s) { s.failingOperation = "checkVersion"; }),
                   {"checkVersion"},
                   webServiceError,
                   false,
                   false,
                   0,
                   0,
                   0},
        BranchCase{"AccountCheckFails", with([](Script& s) { s.failingOperation = "isAccountValid"; }),
                   untilAccount, webServiceError, false, false, 0, 0, 0},
        BranchCase{"UserInfoFails",
                   with([](Script& s) { s.failingOperation = "getUserInfo"; }),
                   {"checkVersion", "isAccountValid", "getUserInfo"},
                   webServiceError,
                   false,
                   false,
                   0,
                   0,
                   0},
        BranchCase{"ZoneNamesFail", with([](Script& s) { s.failingOperation = "getTimeZoneNames"; }),
                   fullChain, webServiceError, false, false, 0, 0, 0},
        BranchCase{"ZoneSaveFails", with([](Script& s) {
                       s.accountZone = "Asia/Tokyo";
                       s.chosenZone = "Europe/Riga";
                       // The account has already passed the check and a zone has been chosen, yet
                       // a failed save call ends the attempt logged out with the service error.
                       s.failingOperation = "setUserInfo";
                   }),
                   fullChain + QStringList{"setUserInfo"}, webServiceError, false, false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

TEST_F(LoginFlowTest, EmptyFieldsAskForCredentialsWithoutACall) {
    // Name missing, password missing, both missing: each pair alone must be refused with the same
    // message.
    for (const auto& [name, password] : {std::pair{"", "secret"}, std::pair{"demo", ""}, std::pair{"", ""}}) {
        flow.start(QString::fromLatin1(name), QString::fromLatin1(password), true);
        EXPECT_EQ(view.message, QStringLiteral("form_login_missings_creds"));
    }
    EXPECT_TRUE(services.started.isEmpty());
    // The check comes before any side effect: no credentials are handed to the services and the
    // controls are never switched off.
    EXPECT_TRUE(services.credentialChanges.isEmpty());
    EXPECT_TRUE(view.enabledStates.empty());
}

TEST_F(LoginFlowTest, BlankFieldsAreSentAsTyped) {
    flow.start(QStringLiteral("  "), QStringLiteral(" pw "), false);
    // The fake records name, slash and password. Two blanks and " pw " give "  / pw ", so neither
    // field is trimmed.
    EXPECT_EQ(services.credentialChanges, QStringList{"  / pw "});
    EXPECT_EQ(services.started, QStringList{"checkVersion"});
}

TEST_F(LoginFlowTest, SendsProductAndVersionAndControlsStayOffDuringTheChain) {
    flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    EXPECT_EQ(services.pending().product, QStringLiteral("Havelmoor Zeredira"));
    EXPECT_EQ(services.pending().version, QStringLiteral("3.1.2.0"));
    EXPECT_EQ(view.enabledStates, std::vector<bool>{false});
    // The fake clears the pending call before running its continuation, so being busy after an
    // answer means the next call of the chain has started. The controls must still be off at that
    // point; the last answer starts nothing and they come back on.
    while (services.busy()) {
        services.answerPending();
        if (services.busy()) {
            EXPECT_FALSE(view.enabledStates.back()) << services.pending().operation.toStdString();
        }
    }
    EXPECT_TRUE(view.enabledStates.back());
}

TEST_F(LoginFlowTest, OutOfDateDeclinedDisablesTheControlsAgain) {
    script.versionStatus = QStringLiteral("OutOfDate");
    flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    services.answerPending();
    // Off at the start, on for the update offer, and off again once it is declined and the chain
    // goes on with the account check.
    EXPECT_EQ(view.enabledStates, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(offeredUpdates, QStringList{updateUrl});
    EXPECT_EQ(services.pending().operation, QStringLiteral("isAccountValid"));
}

TEST_F(LoginFlowTest, CompleteLoginKeepsAccountClockAndRememberedName) {
    logIn(true);
    EXPECT_TRUE(flow.loggedIn());
    EXPECT_EQ(flow.account().userId, 7);
    EXPECT_TRUE(flow.hasRole(QStringLiteral("PRO")));
    // Role names are compared exactly: neither another case nor a trailing blank matches "PRO".
    EXPECT_FALSE(flow.hasRole(QStringLiteral("pro")));
    EXPECT_FALSE(flow.hasRole(QStringLiteral("PRO ")));
    ASSERT_EQ(referenceTimes.size(), 1u);
    EXPECT_EQ(referenceTimes[0].toMilliseconds(), serverTime.toMilliseconds());
    // Entry 3 is the fourth call, `getTimeZoneNames`. It carries 120 from the environment although
    // user info answered 180.
    EXPECT_EQ(services.history[3].offset, 120) << "this computer's offset, not the service's";
    EXPECT_EQ(storedNames, QStringList{"demo"});
    EXPECT_EQ(view.credentialClears, 1);
    EXPECT_EQ(services.userName(), QStringLiteral("demo")) << "the session keeps its credentials";
    // Closing after a completed login must leave the credentials alone; closing during an attempt
    // clears them.
    flow.dialogClosed();
    EXPECT_EQ(services.userName(), QStringLiteral("demo"));
}

TEST_F(LoginFlowTest, UntickedBoxStoresAnEmptyName) {
    logIn(false);
    // The empty name is stored rather than skipping the store, so a name remembered earlier is
    // overwritten.
    EXPECT_EQ(storedNames, QStringList{QString()});
}

TEST_F(LoginFlowTest, ChosenZoneIsSavedWithoutNewNameOrPassword) {
    script.accountZone = QStringLiteral("Asia/Tokyo");
    script.chosenZone = QStringLiteral("Europe/Riga");
    logIn();
    EXPECT_EQ(offeredZones.at(0), script.zoneNames);
    // A reference into the history vector, valid as long as no further call starts, since adding
    // an entry may move the others.
    const FakeAccountServices::Call& save = services.history.back();
    ASSERT_EQ(save.operation, QStringLiteral("setUserInfo"));
    EXPECT_EQ(save.accountSent->timeZoneName, QStringLiteral("Europe/Riga"));
    EXPECT_EQ(save.accountSent->userId, 7);
    // The fake sets these when it is given a pointer, so having no value means the flow passed
    // null for both.
    EXPECT_FALSE(save.newUserName.has_value());
    EXPECT_FALSE(save.newPassword.has_value());
    // The flow's own account takes over the chosen zone, not just the copy sent to the service.
    EXPECT_EQ(flow.account().timeZoneName, QStringLiteral("Europe/Riga"));
}

TEST_F(LoginFlowTest, CancelledZoneChoiceKeepsTheAccountsZone) {
    // The script has no chosen zone by default, which is what cancels the choice here.
    script.accountZone = QStringLiteral("Asia/Tokyo");
    logIn();
    EXPECT_TRUE(flow.loggedIn());
    EXPECT_EQ(flow.account().timeZoneName, QStringLiteral("Asia/Tokyo"));
}

TEST_F(LoginFlowTest, RefusedStartShowsTheServiceErrorAndTakesNoOtherResult) {
    // The fake drops a refused start together with its continuations, so the flow has to end the
    // attempt from the false return value. Nothing would come later to switch the controls back
    // on.
    services.refuseAll = true;
    flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    EXPECT_EQ(view.message, webServiceError);
    EXPECT_EQ(view.cause, ServiceFailure()) << "nothing was sent, so there is no cause to name";
    EXPECT_TRUE(view.enabledStates.back());
    EXPECT_FALSE(flow.attemptRunning());
}

TEST_F(LoginFlowTest, FailedCallShowsTheServiceErrorWithItsCause) {
    services.failure.kind = ServiceFailureKind::ConnectionRefused;
    services.failure.host = QStringLiteral("127.0.0.1");
    services.failure.port = 9;
    for (const char* operation : {"checkVersion", "isAccountValid", "getUserInfo", "getTimeZoneNames"}) {
        SCOPED_TRACE(operation);
        // Emptied in each round, as the view would otherwise still hold the cause of the previous
        // one and the check would pass without a new report.
        view.cause = ServiceFailure();
        script.failingOperation = QString::fromLatin1(operation);
        // The same flow is started four times, so each failure must also leave it ready for
        // another attempt.
        flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
        services.settle();
        EXPECT_EQ(view.message, webServiceError);
        EXPECT_EQ(view.cause, services.failure);
    }
}

TEST_F(LoginFlowTest, LateAnswerAfterCancelIsIgnoredAndCredentialsCleared) {
    flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    // Answers just the version check, so that the dialog closes while the second call is pending.
    services.answerPending();
    ASSERT_EQ(services.pending().operation, QStringLiteral("isAccountValid"));
    flow.dialogClosed();
    EXPECT_EQ(services.userName(), QString());
    EXPECT_EQ(services.password(), QString());
    EXPECT_TRUE(view.enabledStates.back());
    // Closing may clear the fields itself, so the count is taken after it. The late answer must
    // not add to it.
    const int clears = view.credentialClears;
    services.settle();
    // Two are `checkVersion` and `isAccountValid`; `getUserInfo` would be the third if the late
    // "Valid" were obeyed.
    EXPECT_EQ(services.started.size(), 2) << "the chain does not go on";
    EXPECT_FALSE(flow.loggedIn());
    EXPECT_EQ(view.message, QString());
    EXPECT_EQ(view.credentialClears, clears);
    EXPECT_TRUE(storedNames.isEmpty());
}

TEST_F(LoginFlowTest, AbandonedAnswerDoesNotReachTheNextAttempt) {
    flow.start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    flow.dialogClosed();
    // The abandoned call still ends (here with a failure) while the next attempt's call is queued.
    services.answerPending();
    EXPECT_EQ(view.message, QString());
    // Works because the abandoned answer started no further call. The fake refuses a start while
    // one is pending, and this attempt would then end with the service error.
    logIn();
    EXPECT_TRUE(flow.loggedIn());
    EXPECT_EQ(view.message, QString());
}

TEST_F(LoginFlowTest, FailedAttemptCanBeRepeatedFromTheVersionCheck) {
    script.failingOperation = QStringLiteral("getUserInfo");
    logIn();
    EXPECT_EQ(view.message, webServiceError);
    script.failingOperation.clear();
    // Emptied so that the list holds the second attempt alone. It must show the whole chain, as a
    // repeated login does not resume at the call that failed.
    services.started.clear();
    logIn();
    EXPECT_EQ(services.started, fullChain);
    EXPECT_TRUE(flow.loggedIn());
    EXPECT_EQ(view.message, QString());
}

TEST_F(LoginFlowTest, NewAttemptEmptiesThePreviousAccount) {
    logIn();
    ASSERT_TRUE(flow.hasRole(QStringLiteral("PRO")));
    // The second attempt stops at the account check, before user info could overwrite the account.
    // Role and id can therefore be gone just because the flow emptied them.
    script.accountStatus = QStringLiteral("Invalid credentials");
    logIn();
    EXPECT_FALSE(flow.loggedIn());
    EXPECT_FALSE(flow.hasRole(QStringLiteral("PRO")));
    EXPECT_EQ(flow.account().userId, 0);
}

TEST_F(LoginFlowTest, ContinuationAfterTheFlowIsGoneDoesNothing) {
    auto view2 = std::make_unique<RecordingView>();
    // The view is created first because the flow is given a reference to it. It stays alive after
    // the flow is reset.
    auto flow2 = std::make_unique<LoginFlow>(*view2, QStringLiteral("a"), QStringLiteral("1"));
    // Shares the fixture's environment, so the second flow uses the same fake services and script.
    flow2->setEnvironment(flow.environment());
    flow2->start(QStringLiteral("demo"), QStringLiteral("secret"), true);
    flow2.reset();
    // The fake still holds the continuations of the destroyed flow and runs them here. They must
    // notice that it is gone; going on would start `isAccountValid` or use freed memory.
    services.settle();
    EXPECT_EQ(services.started, QStringList{"checkVersion"});
}

} // namespace
