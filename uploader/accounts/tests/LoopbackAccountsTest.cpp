// The sign-in and account windows against the loopback analysis service over HTTPS, through the
// real asynchronous front and facade.
#include "DialogTestSupport.h"
#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/ThreadedAccountServices.h"
#include "platform/vcl/Cursor.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/Waiting.h"
#include "webservice/Conversions.h"
#include "webservice/ThreadedWSApi.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Runs the login, resend and account windows against an HTTPS loopback service and checks both
// what the user sees and what the service has stored. The fixture wires the windows to the facade,
// the facade to the asynchronous front, and the front to the API object of the loopback service.
// Callbacks in the login environment write into fixture members, so tests can read the reference
// time, the remembered name and the offered updates. Because answers arrive asynchronously, tests
// wait for a visible change before they check anything. Account 0 is "demo" and account 1 is
// "plain".
constexpr std::int64_t serverClock = 1714979289000; // 2024-05-06 07:08:09 UTC

// The service, the facade and the front the windows call through.
class LoopbackAccounts : public ::testing::Test {
protected:
    // The first argument turns HTTPS on for all tests here. The certificate parameter exists for
    // derived fixtures that need a different one.
    explicit LoopbackAccounts(const std::string& pem = {}) : loop(true, pem) {}

    // Prepares the service data first, then starts the front, and only then gives the dialog its
    // environment, so the first login already meets the fixed clock and the changed account.
    void SetUp() override {
        testsupport::useEnglishTexts();
        loop.service.withData([](analysis::ServiceData& data) {
            data.fixedServerTime = serverClock;
            // This zone is not among the two names the service lists, which forces the zone
            // question when account 1 logs in.
            data.accounts[1].timeZoneName = "Tokyo Standard Time";
        });
        // Starts without a user name and password, so whatever the tests later read from the API
        // was put there by the windows.
        loop.api.setCredentials(QString(), QString());
        front.initialize();
        LoginFlow::Environment environment = login.environment();
        environment.services = &services;
        environment.loadRememberedName = [this] { return remembered; };
        environment.storeRememberedName = [this](const QString& name) { remembered = name; };
        environment.setReferenceTime = [this](TDateTime time) { referenceTimes.push_back(time); };
        environment.timeZoneBias = [] { return 120; };
        // Returning false means no update was started, so the login carries on after the offer;
        // the address is kept for the test to compare.
        environment.runUpdate = [this](const QString& url) {
            offeredUpdates << url;
            return false;
        };
        environment.closeMainWindow = [] {};
        login.setEnvironment(environment);
        // These globals point at fixture members, so they hold only between here and TearDown,
        // which clears them before the members are destroyed.
        FormTimeZoneSelection = &zoneDialog;
        FormLogin = &login;
    }
    // Closes the dialog while the front is still running and resets the globals, and only
    // afterwards shuts the front down.
    void TearDown() override {
        login.close();
        FormTimeZoneSelection = nullptr;
        FormLogin = nullptr;
        front.finalize();
        vcl::setScreenCursor(Qt::ArrowCursor);
    }

    // Types the credentials, presses OK and waits until the chain has ended.
    void logIn(const QString& name, const QString& password) {
        login.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
        login.EditUsername->setText(name);
        login.EditPassword->setText(password);
        QTest::mouseClick(login.ButtonOK, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !login.attemptRunning(); }));
    }
    // Copies the account out inside the callback, so the caller compares a snapshot and a later
    // change on the service does not alter it.
    analysis::Account serverAccount(int index) {
        analysis::Account account;
        loop.service.withData([&](analysis::ServiceData& data) { account = data.accounts[index]; });
        return account;
    }

    // The order of these members matters: the front is built on the service's API and the facade
    // on both, and destruction runs backwards, so the dialogs go before the facade they call.
    testsupport::LoopbackService loop;
    ThreadedWSApi front{loop.api};
    ThreadedAccountServices services{front, loop.api};
    AccountPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormTimeZoneSelection zoneDialog;
    TFormLogin login;
    QString remembered;
    std::vector<TDateTime> referenceTimes;
    QStringList offeredUpdates;
};

// The list of operations pins the order of the login chain: version, credentials, account data,
// then zone names. Account 0 already has a listed zone, so no question appears and no setUserInfo
// follows.
TEST_F(LoopbackAccounts, ProfessionalAccountLogsInWithTheServersClock) {
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_TRUE(login.loggedIn());
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(login.hasRole(QStringLiteral("PRO")));
    EXPECT_EQ(login.account().timeZoneName, QStringLiteral("FLE Standard Time"));
    EXPECT_EQ(loop.operations(),
              (QStringList{"checkVersion", "isAccountValid", "getUserInfo", "getTimeZoneNames"}));
    ASSERT_EQ(referenceTimes.size(), 1u);
    // The service's UTC milliseconds must arrive converted to local time, so the expected value
    // goes through the same conversion and the check holds in any time zone of the test machine.
    EXPECT_EQ(referenceTimes[0].toMilliseconds(),
              utcToLocalDateTime(epochMsToDateTime(serverClock)).toMilliseconds());
    EXPECT_TRUE(prompts.offeredZones.empty());
    EXPECT_EQ(loop.api.getUserName(), QStringLiteral("demo"));
    EXPECT_EQ(remembered, QString()) << "the box was not ticked";
}

TEST_F(LoopbackAccounts, UnlistedZoneIsChosenAndStoredOnTheServer) {
    // Answers the zone question with the second entry. Of "FLE Standard Time" and "GTB Standard
    // Time", index 1 picks the latter, which must then replace the Tokyo zone on the service.
    prompts.zoneIndex = 1;
    logIn(QStringLiteral("plain"), QStringLiteral("word"));
    EXPECT_TRUE(login.loggedIn());
    EXPECT_FALSE(login.hasRole(QStringLiteral("PRO")));
    ASSERT_EQ(prompts.offeredZones.size(), 1u);
    EXPECT_EQ(prompts.offeredZones[0], (QStringList{"FLE Standard Time", "GTB Standard Time"}));
    EXPECT_EQ(serverAccount(1).timeZoneName, "GTB Standard Time");
    EXPECT_EQ(loop.operations().last(), QStringLiteral("setUserInfo"));
}

// A rejected login leaves the dialog open and usable for another try. Cancelling must then clear
// the password from both the API and the edit field.
TEST_F(LoopbackAccounts, WrongPasswordShowsItsMessageAndIsNotKept) {
    logIn(QStringLiteral("demo"), QStringLiteral("guess"));
    EXPECT_EQ(login.LabelMessage->text(), QStringLiteral("Invalid username or password!"));
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(login.ButtonOK->isEnabled());
    QTest::mouseClick(login.ButtonCancel, Qt::LeftButton);
    EXPECT_EQ(loop.api.getPassword(), QString());
    EXPECT_EQ(login.EditPassword->text(), QString());
    EXPECT_NE(remembered, QStringLiteral("guess"));
}

TEST_F(LoopbackAccounts, OutOfDateVersionOffersTheUpdateThenGoesOn) {
    // Set far above the program's own version, so the check reports an update. The fixture's
    // callback declines it, and the login is still expected to succeed.
    loop.service.withData([](analysis::ServiceData& data) { data.latestVersion = "99.0.0.0"; });
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(offeredUpdates, QStringList{"https://zeredira.havelmoor.example/download/uploader"});
    EXPECT_TRUE(login.loggedIn());
}

TEST_F(LoopbackAccounts, ServiceThatDoesNotAnswerGivesTheServiceMessage) {
    // The port is read before the service stops, because the message must name the address that no
    // longer answers.
    const QString service = QStringLiteral("localhost:%1").arg(loop.service.port());
    loop.service.stop();
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(
        login.LabelMessage->text(),
        testsupport::englishText("form_main_message_web_service_error") + u' ' +
            textWithValue(testsupport::englishText("form_main_message_web_service_cause_refused"), service));
    EXPECT_TRUE(login.ButtonOK->isEnabled());
}

TEST_F(LoopbackAccounts, FaultAnswerGivesTheServiceMessage) {
    // The version check and the credentials pass before this fault, so the test covers a failure
    // in the middle of the chain: valid credentials alone must not count as logged in. This cause
    // carries no host, unlike the refused connection.
    loop.service.script("getUserInfo", analysis::Outcome(analysis::Outcome::ServerFault), 3);
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(login.LabelMessage->text(),
              testsupport::englishText("form_main_message_web_service_error") + u' ' +
                  testsupport::englishText("form_main_message_web_service_cause_service_fault"));
    EXPECT_FALSE(login.loggedIn());
}

TEST_F(LoopbackAccounts, ResendAnswersEachCase) {
    TFormResendCreds resend;
    resend.setServices(&services);
    const struct {
        const char* name;
        const char* message;
        bool closes;
    } rows[] = {{"demo", "form_resend_credentials_text3", true},
                {"nobody", "form_resend_credentials_text4", false},
                {"plain", "form_resend_credentials_text2", false}};
    for (const auto& row : rows) {
        resend.show();
        resend.EditUsername->setText(QString::fromLatin1(row.name));
        // Prompts pile up over the rows, so the wait compares against the count from just before
        // the click. Otherwise the second row would be satisfied by the first row's message.
        const std::size_t before = prompts.shown().size();
        QTest::mouseClick(resend.ButtonOK, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return prompts.shown().size() > before; })) << row.name;
        EXPECT_EQ(prompts.shown().back().lines, QStringList{testsupport::englishText(row.message)})
            << row.name;
        // Only the successful request closes the window; after the other two answers it stays open
        // with the name still to be corrected.
        EXPECT_EQ(!resend.isVisible(), row.closes) << row.name;
        resend.close();
    }
}

TEST_F(LoopbackAccounts, AccountChangesReachTheServerAndTheSession) {
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    ASSERT_TRUE(login.loggedIn());
    TFormAccountInfo window;
    // The last callback copies the changed account into the login dialog's session, which is how
    // the new zone becomes visible there after saving.
    AccountInfoFlow::Environment environment{
        &services, [] { return 120; }, [this](const UserAccount& account) { login.account() = account; }};
    window.setEnvironment(environment);
    window.show();
    // The zone list is filled by an answer that arrives after the window is shown. Reading or
    // changing fields earlier would test an unfinished form.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.ComboBoxTimeZone->count() > 0; }));
    EXPECT_EQ(window.EditAccountFirstname->text(), QStringLiteral("Demo"));
    EXPECT_EQ(window.ComboBoxTimeZone->currentData().toString(), QStringLiteral("FLE Standard Time"));
    window.EditAccountLastname->setText(QStringLiteral("Renamed"));
    // Moves from "FLE Standard Time" at index 0 to "GTB Standard Time", the same order the service
    // lists them in.
    window.ComboBoxTimeZone->setCurrentIndex(1);
    window.EditAccountUsername->setText(QStringLiteral("demo2"));
    window.EditAccountOldPassword->setText(QStringLiteral("secret"));
    window.EditAccountNewPasswordOne->setText(QStringLiteral("longer1"));
    window.EditAccountNewPasswordTwo->setText(QStringLiteral("longer1"));
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    // The window hides itself once the change has gone through, so this wait also shows that it
    // was accepted before the stored account is read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isVisible(); }));
    const analysis::Account stored = serverAccount(0);
    EXPECT_EQ(stored.username, "demo2");
    EXPECT_EQ(stored.password, "longer1");
    EXPECT_EQ(stored.lastName, "Renamed");
    EXPECT_EQ(stored.timeZoneName, "GTB Standard Time");
    EXPECT_EQ(login.account().timeZoneName, QStringLiteral("GTB Standard Time"));
    EXPECT_EQ(loop.api.getUserName(), QStringLiteral("demo2"));
    QString status;
    // Asks the service directly through the API, past the front, to prove that the API now sends
    // the changed name and password and that the service accepts them.
    EXPECT_TRUE(loop.api.isAccountValid(&status));
    EXPECT_EQ(status, QStringLiteral("Valid")) << "later requests carry the new pair";
}

TEST_F(LoopbackAccounts, TakenUserNameIsRefused) {
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    TFormAccountInfo window;
    window.setEnvironment({&services, [] { return 120; }, [](const UserAccount&) {}});
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.ComboBoxTimeZone->count() > 0; }));
    // This name belongs to account 1, so the service refuses the change. The window must stay
    // open, and both the API's user name and the stored account must keep "demo".
    window.EditAccountUsername->setText(QStringLiteral("plain"));
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !prompts.shown().empty(); }));
    EXPECT_EQ(prompts.shown().back().lines, QStringList{testsupport::englishText("form_account_text16")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(loop.api.getUserName(), QStringLiteral("demo"));
    EXPECT_EQ(serverAccount(0).username, "demo");
    window.close();
}

// Runs the same fixture with a self-signed certificate, so the client has no known issuer to check
// it against.
class UntrustedCertificate : public LoopbackAccounts {
protected:
    UntrustedCertificate() : LoopbackAccounts(testsupport::certificates().selfSignedPem()) {}
};

// The connection fails while it is being set up, before a request can be sent, so the service's
// list of operations stays empty and the message names the certificate issuer as the cause.
TEST_F(UntrustedCertificate, LoginFailsWithTheServiceMessage) {
    logIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(
        login.LabelMessage->text(),
        testsupport::englishText("form_main_message_web_service_error") + u' ' +
            textWithValue(testsupport::englishText("form_main_message_web_service_cause_certificate_issuer"),
                          QStringLiteral("localhost:%1").arg(loop.service.port())));
    EXPECT_FALSE(login.loggedIn());
    EXPECT_TRUE(loop.operations().isEmpty()) << "nothing was sent to an untrusted peer";
}

} // namespace
