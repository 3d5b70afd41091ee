/*
 * Drives the real account window against a fake service, with message boxes answered by a script.
 * Showing the window starts two calls, for the account and for the time zone names; their answers
 * arrive when a test lets the fake settle, so the state in between can be checked. OK validates
 * the boxes and, if they pass, starts a third call that saves. The tests look at widgets, focus,
 * cursor and recorded boxes, and at the account and credentials the window hands back.
 */
#include "DialogTestSupport.h"
#include "FakeAccountServices.h"
#include "accounts/TFormAccountInfo.h"
#include "platform/vcl/Cursor.h"
#include "shell/controls/LocalizedControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test a signed-in session "demo" with password "secret", a service that answers
// successfully, and a window that has not been shown yet. A test changes an answer before the call
// that should get it.
class AccountInfoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useEnglishTexts();
        services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
        // Signing in above is itself recorded as a change; dropping it leaves just the changes
        // made through the window.
        services.credentialChanges.clear();
        // The offset of 120 minutes matches the "(UTC+02:00)" expected in the zone list. The last
        // function keeps the saved account, so an empty current means that nothing was handed
        // over.
        window.setEnvironment({&services, [] { return 120; }, [this](const UserAccount& a) { current = a; }});
        services.answers[QStringLiteral("getUserInfo")] = [](FakeAccountServices::Call& call) {
            call.account->userId = 1;
            call.account->firstName = QStringLiteral("Demo");
            call.account->email = QStringLiteral("demo@example.org");
            call.account->timeZoneName = QStringLiteral("GTB Standard Time");
            return true;
        };
        // The account's own zone is the second name, so a window that merely selected the first
        // entry would be noticed.
        services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call& call) {
            *call.names = {QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time")};
            return true;
        };
        // Two results are involved: the return value says that the call went through, the flag
        // that the service accepted the change.
        services.answers[QStringLiteral("setUserInfo")] = [](FakeAccountServices::Call& call) {
            *call.ok = true;
            return true;
        };
    }
    // The cursor belongs to the application, not to the window, and a test may end while the wait
    // cursor is set.
    void TearDown() override {
        window.close();
        vcl::setScreenCursor(Qt::ArrowCursor);
    }
    // Shows the window and completes both loading calls. A failed assertion here leaves this
    // helper alone, not the calling test.
    void shownAndLoaded() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        services.settle();
    }
    std::vector<QWidget*> controls() const {
        return {window.EditAccountFirstname,
                window.EditAccountLastname,
                window.EditAccountEmail,
                window.EditAccountUsername,
                window.EditAccountOldPassword,
                window.EditAccountNewPasswordOne,
                window.EditAccountNewPasswordTwo,
                window.ComboBoxTimeZone,
                window.ButtonOK,
                window.ButtonCancel};
    }

    // Order matters: members are destroyed in reverse, so the window goes first, while the prompt
    // script and the services it was given still exist.
    FakeAccountServices services;
    MessageBoxScript boxes;
    vcl::ScopedPrompts answering{boxes};
    TFormAccountInfo window;
    std::optional<UserAccount> current;
};

// Checks both sides of the load: before settling the controls are disabled and the wait cursor is
// on, afterwards the fields are filled.
TEST_F(AccountInfoDialog, ControlsAreOffWhileLoadingAndShowTheAccountAfter) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Account information"));
    for (QWidget* control : controls())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(vcl::screenCursor(), Qt::WaitCursor);
    services.settle();
    for (QWidget* control : controls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(window.EditAccountFirstname->text(), QStringLiteral("Demo"));
    // The answer to the account call sets no user name; this one comes from the credentials of the
    // session.
    EXPECT_EQ(window.EditAccountUsername->text(), QStringLiteral("demo"));
    // The entry carries the plain zone name as its data, while the visible text begins with the
    // offset.
    EXPECT_EQ(window.ComboBoxTimeZone->currentData().toString(), QStringLiteral("GTB Standard Time"));
    EXPECT_TRUE(window.ComboBoxTimeZone->currentText().startsWith(QStringLiteral("(UTC+02:00) ")))
        << window.ComboBoxTimeZone->currentText().toStdString();
    EXPECT_EQ(window.EditAccountOldPassword->echoMode(), QLineEdit::Password);
}

TEST_F(AccountInfoDialog, ShortPasswordIsRefusedWithFocusOnIt) {
    shownAndLoaded();
    // Five characters, one too few. Both boxes agree, and the old password stays empty because the
    // length is checked before it.
    window.EditAccountNewPasswordOne->setText(QStringLiteral("abcde"));
    window.EditAccountNewPasswordTwo->setText(QStringLiteral("abcde"));
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].lines, QStringList{testsupport::englishText("form_account_text12")});
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Account information"));
    EXPECT_EQ(boxes.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(window.focusWidget(), window.EditAccountNewPasswordOne);
    // The two calls of the load and no save.
    EXPECT_EQ(services.started.size(), 2);
}

TEST_F(AccountInfoDialog, SavedChangesBecomeTheCurrentAccountAndCredentials) {
    shownAndLoaded();
    // Moves from the account's zone, the second entry, to "FLE Standard Time".
    window.ComboBoxTimeZone->setCurrentIndex(0);
    window.EditAccountUsername->setText(QStringLiteral("demo2"));
    window.EditAccountOldPassword->setText(QStringLiteral("secret"));
    window.EditAccountNewPasswordOne->setText(QStringLiteral("longer1"));
    window.EditAccountNewPasswordTwo->setText(QStringLiteral("longer1"));
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    // Cancel is off as soon as the save has started, before its answer is in.
    EXPECT_FALSE(window.ButtonCancel->isEnabled());
    services.settle();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->timeZoneName, QStringLiteral("FLE Standard Time"));
    // One change with the new name and new password together, recorded as name/password.
    EXPECT_EQ(services.credentialChanges, QStringList{"demo2/longer1"});
    // The window object is reused for the next showing, so passwords and zone entries must not
    // stay behind in it.
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), QString()) << "emptied on close";
    EXPECT_EQ(window.ComboBoxTimeZone->count(), 0);
}

TEST_F(AccountInfoDialog, PasswordsDoNotSurviveCancel) {
    shownAndLoaded();
    window.EditAccountOldPassword->setText(QStringLiteral("secret"));
    QTest::mouseClick(window.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.EditAccountOldPassword->text(), QString());
    EXPECT_EQ(services.started.size(), 2);
}

// Closing during the load restores the cursor at once, although the calls are still pending. Their
// late answers must fill no field and raise no box, and a second showing loads afresh.
TEST_F(AccountInfoDialog, LoadEndingAfterCloseLeavesTheNextShowingAlone) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    testsupport::pressCloseBox(window);
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    services.settle();
    EXPECT_EQ(window.EditAccountFirstname->text(), QString());
    EXPECT_TRUE(boxes.shown().empty());
    shownAndLoaded();
    EXPECT_EQ(window.EditAccountFirstname->text(), QStringLiteral("Demo"));
}

TEST_F(AccountInfoDialog, FailedLoadShowsTheServiceErrorWithEmptyFields) {
    services.answers[QStringLiteral("getUserInfo")] = [](FakeAccountServices::Call&) { return false; };
    shownAndLoaded();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].lines,
              QStringList{testsupport::englishText("form_main_message_web_service_error")});
    EXPECT_EQ(boxes.shown()[0].icon, DialogIcon::Warning);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ButtonOK->isEnabled());
    // After a failed load the boxes are empty but usable. An empty e-mail is accepted, so the
    // first complaint is about the blank user name.
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(boxes.shown().back().lines, QStringList{testsupport::englishText("form_account_text10")});
}

} // namespace
