/*
 * Puts each sign-in and account window on screen, checks that none of its text is clipped and
 * saves a picture named by window and language code. A fake account service answers the account
 * window's requests with fixed data. The login and account windows are built once and shown again
 * for every language, while the three smaller dialogs are built anew in each pass. The language is
 * chosen before each showing, and English and the arrow cursor are put back at the end.
 */
#include "DialogTestSupport.h"
#include "FakeAccountServices.h"
#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/TFormTimeZoneSelection.h"
#include "platform/vcl/Cursor.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/TextFit.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Saves pictures of the sign-in and account windows into the build tree for reviewers: the login
// dialog and the account window in each language, the smaller dialogs in English.
TEST(AccountScreenshots, WindowsInEachLanguage) {
    testsupport::useEnglishTexts();
    // Declared before the windows that are given its address, so it is destroyed after them.
    FakeAccountServices services;
    services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    // The answer is written through the pointer in the call, and true reports that the request
    // succeeded. The surname has letters outside ASCII.
    services.answers[QStringLiteral("getUserInfo")] = [](FakeAccountServices::Call& call) {
        call.account->firstName = QStringLiteral("Aino");
        call.account->lastName = QStringLiteral("Äijälä");
        call.account->email = QStringLiteral("aino@example.org");
        call.account->timeZoneName = QStringLiteral("FLE Standard Time");
        return true;
    };
    services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call& call) {
        // The longest names the service offers for UTC+0 and UTC+2.
        *call.names = {QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time"),
                       QStringLiteral("GMT Standard Time"), QStringLiteral("South Africa Standard Time")};
        return true;
    };
    TFormLogin login;
    // A changed copy of the login's own environment: only these two entries are replaced, the rest
    // stays as the dialog set it up.
    LoginFlow::Environment environment = login.environment();
    environment.services = &services;
    environment.loadRememberedName = [] { return QStringLiteral("demo"); };
    login.setEnvironment(environment);
    TFormAccountInfo account;
    account.setEnvironment({&services, [] { return 120; }, [](const UserAccount&) {}});

    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        login.show();
        login.EditPassword->setText(QStringLiteral("secret"));
        // Set by hand, without a login attempt, so that the clipping check and the picture include
        // the message for refused credentials.
        login.LabelMessage->setText(localizedText(QStringLiteral("form_login_invalid_creds")));
        testsupport::expectNoClippedText(login, QStringLiteral("login"));
        testsupport::saveScreenshot(login, QStringLiteral("accounts-login"), language.code);
        login.close();
        services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
        account.show();
        // Delivers the pending answers first, so that the check and the picture see the window
        // filled in.
        services.settle();
        testsupport::expectNoClippedText(account, QStringLiteral("account"));
        testsupport::saveScreenshot(account, QStringLiteral("accounts-account-information"), language.code);
        account.close();
    }
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        TFormTimeZoneSelection zones;
        zones.setTimeZoneNames({QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time")});
        zones.show();
        testsupport::expectNoClippedText(zones, QStringLiteral("time-zone question"));
        testsupport::saveScreenshot(zones, QStringLiteral("accounts-time-zone-selection"), language.code);
        zones.close();
        TFormResendCreds resend;
        resend.show();
        testsupport::expectNoClippedText(resend, QStringLiteral("resend"));
        testsupport::saveScreenshot(resend, QStringLiteral("accounts-resend-credentials"), language.code);
        resend.close();
        TFormSelectDate date;
        date.captionTextId = QStringLiteral("form_select_dob_text1");
        date.labelTextId = QStringLiteral("form_select_dob_text2");
        // A fixed date, as the calendar would otherwise open on the current day and the picture
        // would change with it.
        date.TheCalendar->setSelectedDate(QDate(1980, 1, 1));
        date.show();
        testsupport::expectNoClippedText(date, QStringLiteral("date"));
        testsupport::saveScreenshot(date, QStringLiteral("accounts-select-date"), language.code);
        date.close();
    }
    // The texts and the cursor are shared by the whole process, so later tests would inherit the
    // last language.
    testsupport::useEnglishTexts();
    vcl::setScreenCursor(Qt::ArrowCursor);
}

} // namespace
