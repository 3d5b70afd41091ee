#include "DialogTestSupport.h"
#include "FakeAccountServices.h"
#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/TFormTimeZoneSelection.h"
#include "platform/vcl/Cursor.h"

#include <QCalendarWidget>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void save(QWidget& window, const QString& name) {
    const QDir folder(QStringLiteral(SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), window.size());
}

// Saves pictures of the sign-in and account windows into the build tree for reviewers: the login
// dialog and the account window in each language, the smaller dialogs in English.
TEST(AccountScreenshots, WindowsInEachLanguage) {
    useEnglishTexts();
    FakeAccountServices services;
    services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    services.answers[QStringLiteral("getUserInfo")] = [](FakeAccountServices::Call& call) {
        call.account->firstName = QStringLiteral("Aino");
        call.account->lastName = QStringLiteral("Äijälä");
        call.account->email = QStringLiteral("aino@example.org");
        call.account->timeZoneName = QStringLiteral("FLE Standard Time");
        return true;
    };
    services.answers[QStringLiteral("getTimeZoneNames")] = [](FakeAccountServices::Call& call) {
        *call.names = {QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time")};
        return true;
    };
    TFormLogin login;
    LoginFlow::Environment environment = login.environment();
    environment.services = &services;
    environment.loadRememberedName = [] { return QStringLiteral("demo"); };
    login.setEnvironment(environment);
    TFormAccountInfo account;
    account.setEnvironment({&services, [] { return 120; }, [](const UserAccount&) {}});

    const std::pair<int, const char*> languages[] = {{TLocalizationHandler::finnishSlot, "fi"},
                                                     {TLocalizationHandler::englishSlot, "en"},
                                                     {TLocalizationHandler::swedishSlot, "sv"}};
    for (const auto& [slot, code] : languages) {
        localizationHandler().setLanguage(slot);
        localizationHandler().updateAllCaptions();
        login.show();
        login.EditPassword->setText(QStringLiteral("secret"));
        login.LabelMessage->setText(
            localizationHandler().getText(QStringLiteral("form_login_invalid_creds")));
        save(login, QStringLiteral("accounts_login_") + QLatin1String(code));
        login.close();
        services.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
        account.show();
        services.settle();
        save(account, QStringLiteral("accounts_account_information_") + QLatin1String(code));
        account.close();
    }
    localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
    localizationHandler().updateAllCaptions();

    TFormTimeZoneSelection zones;
    zones.setTimeZoneNames({QStringLiteral("FLE Standard Time"), QStringLiteral("GTB Standard Time")});
    zones.show();
    save(zones, QStringLiteral("accounts_time_zone_selection_en"));
    zones.close();
    TFormResendCreds resend;
    resend.show();
    save(resend, QStringLiteral("accounts_resend_credentials_en"));
    resend.close();
    TFormSelectDate date;
    date.captionTextId = QStringLiteral("form_select_dob_text1");
    date.labelTextId = QStringLiteral("form_select_dob_text2");
    date.TheCalendar->setSelectedDate(QDate(1980, 1, 1));
    date.show();
    save(date, QStringLiteral("accounts_select_date_en"));
    date.close();
    vcl::setScreenCursor(Qt::ArrowCursor);
}

} // namespace
