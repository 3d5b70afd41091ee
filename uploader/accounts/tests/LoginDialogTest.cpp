/*
 * Drives the real login form with typed text, clicks and key presses, and checks its labels,
 * focus, enabled controls and cursor. The form's environment is partly replaced: service calls go
 * to a fake that waits for `settle`, and the remembered name lives in a fixture string. Message
 * boxes and the time-zone dialog are answered by scripted prompts, so no test waits for a user. A
 * test sets its answers and remembered name first, then shows the form, presses OK and settles the
 * calls.
 */
#include "DialogTestSupport.h"
#include "FakeAccountServices.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TLinkLabel.h"
#include "platform/vcl/Cursor.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useEnglishTexts();
        // Starts from the form's own environment and replaces entries one by one. The time-zone
        // choice and the update-required message are not replaced, so they still open real dialogs
        // that the prompts answer.
        LoginFlow::Environment environment = login.environment();
        environment.services = &services;
        environment.loadRememberedName = [this] { return remembered; };
        environment.storeRememberedName = [this](const QString& name) { remembered = name; };
        environment.setReferenceTime = [](TDateTime) {};
        // A fixed offset keeps the tests independent of the time zone of the computer they run on.
        environment.timeZoneBias = [] { return 120; };
        environment.runUpdate = [](const QString&) { return false; };
        environment.closeMainWindow = [this] { ++mainWindowCloses; };
        login.setEnvironment(environment);
        // The zone dialog is reached through a global pointer, so it has to be set before a login
        // gets as far as the zone choice. `TearDown` resets it before the fixture's dialog is
        // destroyed.
        FormTimeZoneSelection = &zoneDialog;
        services.answers[QStringLiteral("checkVersion")] = [](FakeAccountServices::Call& call) {
            *call.status = QStringLiteral("Current");
            return true;
        };
        services.answers[QStringLiteral("isAccountValid")] = [this](FakeAccountServices::Call& call) {
            *call.status = accountStatus;
            return true;
        };
        services.answers[QStringLiteral("getUserInfo")] = [](FakeAccountServices::Call& call) {
            // This zone is missing from the names answered below, so a login that gets that far
            // has to ask for a zone.
            call.account->timeZoneName = QStringLiteral("Tokyo Standard Time");
            call.account->roles = {QStringLiteral("PRO")};
            return true;
        };
        services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call& call) {
            *call.names = {QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time")};
            return true;
        };
    }
    void TearDown() override {
        // Closing first ends an attempt that a test left running. The screen cursor is shared by
        // the whole process, so it is put back for the next test.
        login.close();
        FormTimeZoneSelection = nullptr;
        vcl::setScreenCursor(Qt::ArrowCursor);
    }

    void shown() {
        login.show();
        // Focus checks need an active window. A failed ASSERT leaves just this helper, not the
        // test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    }
    void typeAndPressOk(const QString& name, const QString& password) {
        login.EditUsername->setText(name);
        login.EditPassword->setText(password);
        QTest::mouseClick(login.ButtonOK, Qt::LeftButton);
    }
    // The controls that must be off while a call runs and usable again once an attempt has failed.
    std::vector<QWidget*> callStarters() const {
        return {login.EditUsername, login.EditPassword,       login.ButtonOK,
                login.ButtonCancel, login.CheckBoxRememberMe, login.LabelResendCreds};
    }

    // Order matters: members are destroyed in reverse, so the form goes before the zone dialog,
    // the prompts and the services it uses.
    FakeAccountServices services;
    AccountPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormTimeZoneSelection zoneDialog;
    TFormLogin login;
    QString remembered;
    QString accountStatus = QStringLiteral("Valid");
    int mainWindowCloses = 0;
};

TEST_F(LoginDialogTest, ShowsItsTextsInEnglish) {
    shown();
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(login.LabelVersion->text(),
              QStringLiteral("Version ") + TCommon::getVersionInfo("FileVersion"));
    EXPECT_EQ(login.LabelCopyright->text(), testsupport::englishText("form_about_copyright"));
    EXPECT_EQ(login.CheckBoxRememberMe->text(), QStringLiteral("Remember username"));
    EXPECT_EQ(login.LabelResendCreds->text(), testsupport::englishText("form_account_text17"));
    EXPECT_EQ(login.ButtonOK->text(), testsupport::englishText("gen_button_ok"));
    EXPECT_EQ(login.EditPassword->echoMode(), QLineEdit::Password);
}

TEST_F(LoginDialogTest, RememberedNameTicksTheBoxAndFocusesThePassword) {
    // Set before the form is shown, as the name is expected in the field right after showing.
    remembered = QStringLiteral("demo");
    shown();
    EXPECT_EQ(login.EditUsername->text(), QStringLiteral("demo"));
    EXPECT_TRUE(login.CheckBoxRememberMe->isChecked());
    EXPECT_EQ(login.focusWidget(), login.EditPassword);
}

TEST_F(LoginDialogTest, NoRememberedNameLeavesTheBoxUntickedAndFocusesTheName) {
    shown();
    EXPECT_EQ(login.EditUsername->text(), QString());
    EXPECT_FALSE(login.CheckBoxRememberMe->isChecked());
    EXPECT_EQ(login.focusWidget(), login.EditUsername);
}

TEST_F(LoginDialogTest, EmptyPasswordAsksForCredentials) {
    shown();
    typeAndPressOk(QStringLiteral("demo"), QString());
    EXPECT_EQ(login.LabelMessage->text(), QStringLiteral("Give your username and password."));
    EXPECT_TRUE(services.started.isEmpty());
}

TEST_F(LoginDialogTest, CallStartersStayDisabledWhileACallRuns) {
    shown();
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("secret"));
    // The call is left unanswered, which freezes the form in its waiting state for the checks
    // below.
    ASSERT_TRUE(services.busy());
    for (QWidget* control : callStarters())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(vcl::screenCursor(), Qt::WaitCursor);
    // Neither a click on the link nor Return in the password field may start anything. The empty
    // refused list shows that no second start was even tried.
    QTest::mouseClick(login.LabelResendCreds, Qt::LeftButton);
    QTest::keyClick(login.EditPassword, Qt::Key_Return);
    EXPECT_EQ(services.started, QStringList{"checkVersion"});
    EXPECT_TRUE(services.refused.isEmpty());
}

TEST_F(LoginDialogTest, WrongPasswordShowsItsMessageAndTheDialogStaysUsable) {
    // The answer reads this field when the call is settled, so changing it here is enough.
    accountStatus = QStringLiteral("Invalid credentials");
    shown();
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("wrong"));
    services.settle();
    EXPECT_EQ(login.LabelMessage->text(), QStringLiteral("Invalid username or password!"));
    EXPECT_TRUE(login.isVisible());
    for (QWidget* control : callStarters())
        EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    EXPECT_FALSE(login.loggedIn());
}

TEST_F(LoginDialogTest, UnlistedZoneIsChosenSavedAndTheDialogCloses) {
    // Index 1 of the two offered names is "GTB Standard Time", the zone expected in the saved
    // account.
    prompts.zoneIndex = 1;
    shown();
    login.CheckBoxRememberMe->setChecked(true);
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("secret"));
    services.settle();
    ASSERT_EQ(prompts.offeredZones.size(), 1u);
    EXPECT_EQ(prompts.offeredZones[0], (QStringList{"FLE Standard Time", "GTB Standard Time"}));
    // Saving is the last call of the chain, hence the last history entry. The fixture gives
    // `setUserInfo` no answer, which the fake treats as success without writing its result, and
    // the login still completes.
    EXPECT_EQ(services.history.back().accountSent->timeZoneName, QStringLiteral("GTB Standard Time"));
    EXPECT_TRUE(login.loggedIn());
    EXPECT_TRUE(login.hasRole(QStringLiteral("PRO")));
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(remembered, QStringLiteral("demo"));
    // The password leaves the form, while the services keep the credentials for the session.
    EXPECT_EQ(login.EditPassword->text(), QString());
    EXPECT_EQ(services.userName(), QStringLiteral("demo"));
}

TEST_F(LoginDialogTest, ClosingDuringACallIgnoresItsAnswerAndForgetsTheCredentials) {
    shown();
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("secret"));
    testsupport::pressCloseBox(login);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.EditPassword->text(), QString());
    EXPECT_EQ(services.password(), QString());
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    // The fake still runs the continuation of `checkVersion` after the form has closed. If it were
    // obeyed, `isAccountValid` would show up in the started list.
    services.settle();
    EXPECT_EQ(services.started, QStringList{"checkVersion"});
    EXPECT_FALSE(login.loggedIn());
    // Showing the form again must give a usable one, with nothing left over from the interrupted
    // attempt.
    shown();
    EXPECT_TRUE(login.ButtonOK->isEnabled());
    EXPECT_EQ(login.LabelMessage->text(), QString());
}

TEST_F(LoginDialogTest, UnsupportedVersionWithoutUpdateEndsTheProgram) {
    // Replaces the fixture's "Current" answer. As `runUpdate` returns false there, no update
    // starts, and the message box and the end of the program follow.
    services.answers[QStringLiteral("checkVersion")] = [](FakeAccountServices::Call& call) {
        *call.status = QStringLiteral("Unsupported");
        return true;
    };
    shown();
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("secret"));
    services.settle();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].lines,
              QStringList{testsupport::englishText("form_automatic_update_text10")});
    EXPECT_EQ(prompts.shown()[0].icon, DialogIcon::Error);
    EXPECT_EQ(mainWindowCloses, 1);
    EXPECT_FALSE(login.isVisible());
    EXPECT_FALSE(login.loggedIn());
}

TEST_F(LoginDialogTest, ServiceFailureShowsTheServiceMessage) {
    // Fails the fourth call, after version, account and user info have gone through, so a late
    // failure must also leave the form usable.
    services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call&) { return false; };
    shown();
    typeAndPressOk(QStringLiteral("demo"), QStringLiteral("secret"));
    services.settle();
    EXPECT_EQ(login.LabelMessage->text(), testsupport::englishText("form_main_message_web_service_error"));
    EXPECT_TRUE(login.ButtonOK->isEnabled());
}

TEST_F(LoginDialogTest, CancelLeavesTheDialogLoggedOut) {
    remembered = QStringLiteral("demo");
    shown();
    login.EditPassword->setText(QStringLiteral("secret"));
    QTest::mouseClick(login.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(login.isVisible());
    EXPECT_FALSE(login.loggedIn());
    EXPECT_EQ(login.EditPassword->text(), QString());
    EXPECT_TRUE(services.started.isEmpty());
}

TEST_F(LoginDialogTest, ResendLinkOpensTheResendDialog) {
    TFormResendCreds resend;
    FormResendCreds = &resend;
    // Takes each form as answered without passing it on to the base class, and counts those that
    // are the resend dialog.
    struct ResendAnswer : AccountPrompts {
        bool answerModal(vcl::Form& form) override {
            opened += qobject_cast<TFormResendCreds*>(&form) != nullptr;
            return true;
        }
        int opened = 0;
    } resendPrompts;
    // Put in place after the fixture's own prompts, so that this answerer gets the dialog opened
    // by the click.
    vcl::ScopedPrompts answeringResend(resendPrompts);
    shown();
    QTest::mouseClick(login.LabelResendCreds, Qt::LeftButton);
    EXPECT_EQ(resendPrompts.opened, 1);
    // The dialog is local to this test, so the global pointer must not outlive it.
    FormResendCreds = nullptr;
}

} // namespace
