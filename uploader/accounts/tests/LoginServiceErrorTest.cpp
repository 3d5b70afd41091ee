// What the login dialog says when the service cannot be reached, in each language: the general
// message and its cause, all of it readable, against the loopback service.
#include "DialogTestSupport.h"
#include "accounts/TFormLogin.h"
#include "accounts/ThreadedAccountServices.h"
#include "platform/vcl/Cursor.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/LoopbackHttpProxy.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "webservice/ThreadedWSApi.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Drives the login dialog into one service failure per table row and checks that the message names
// the right cause and host in each supported language. A row sets up the loopback service, the
// address or the proxy so that the version check fails, then the asynchronous front and the
// account facade are built on top and handed to one dialog. That dialog is shown, filled in,
// submitted and closed once per language. A connect hook records the hosts tried, so a row can
// also prove that nothing beyond the loopback was contacted.
struct Row {
    const char* name;
    bool https;
    std::string pem;
    const char* address; // replaces the service's address when set
    bool stopService;
    analysis::Outcome outcome; // of the version check
    const char* causeId;
    const char* causeHost; // empty: the service's own host and port
    bool proxyRefuses;     // through a loopback proxy that refuses the user name and password
};

TEST(LoginServiceError, NamesTheCauseInEveryLanguage) {
    const auto& certificates = testsupport::certificates();
    const Row rows[] = {
        {"stopped", false, {}, nullptr, true, {}, "form_main_message_web_service_cause_refused", "", false},
        {"plain-http-remote",
         false,
         {},
         "http://192.0.2.2:8080/zeredira/",
         false,
         {},
         "form_main_message_web_service_cause_plain_http",
         "192.0.2.2:8080",
         false},
        {"untrusted-certificate",
         true,
         certificates.foreignAuthorityPem(),
         nullptr,
         false,
         {},
         "form_main_message_web_service_cause_certificate_issuer",
         "",
         false},
        {"time-out",
         false,
         {},
         nullptr,
         false,
         analysis::Outcome(analysis::Outcome::Normal, 60000),
         "form_main_message_web_service_cause_timeout",
         "",
         false},
        // The proxy's 407 names the proxy, not the service.
        {"proxy-refused",
         true,
         {},
         nullptr,
         false,
         {},
         "form_main_message_web_service_cause_proxy_credentials",
         "",
         true},
    };
    AccountPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::LoopbackService loop(row.https, row.pem);
        const QString serviceHost =
            QStringLiteral("%1:%2").arg(row.https ? "localhost" : "127.0.0.1").arg(loop.service.port());
        std::vector<std::string> contacted;
        // Records the host before judging it, so an attempt at a foreign host shows up in the list
        // even though the hook answers false for it.
        loop.api.setConnectHookForTests([&](const std::string& host, int) {
            contacted.push_back(host);
            return host == "127.0.0.1" || host == "localhost";
        });
        if (row.outcome.delayMs > 0) // the row that tests the time-out
            loop.giveUpOnAnswersSoon();
        loop.service.script("checkVersion", row.outcome, 100);
        if (row.address)
            loop.api.setServerAddress(QString::fromLatin1(row.address));
        if (row.stopService)
            loop.service.stop();
        // Declared outside the condition and ahead of the front, so the proxy lives through all
        // languages of the row and is destroyed after the front.
        std::optional<testsupport::LoopbackHttpProxy> proxy;
        if (row.proxyRefuses) {
            proxy.emplace(std::string("u10:right"));
            loop.api.setProxy(QStringLiteral("127.0.0.1"), proxy->port(), QStringLiteral("u10"),
                              QStringLiteral("wrong"));
        }
        const QString causeHost = proxy            ? QStringLiteral("127.0.0.1:%1").arg(proxy->port())
                                  : *row.causeHost ? QString::fromLatin1(row.causeHost)
                                                   : serviceHost;
        ThreadedWSApi front{loop.api};
        front.initialize();
        ThreadedAccountServices services{front, loop.api};
        TFormLogin login;
        // Starts from the dialog's own environment and replaces two members, so the rest keeps its
        // defaults. The empty remembered name keeps stored user data out of the test.
        LoginFlow::Environment environment = login.environment();
        environment.services = &services;
        environment.loadRememberedName = [] { return QString(); };
        login.setEnvironment(environment);
        for (const testsupport::Language& language : testsupport::languages()) {
            SCOPED_TRACE(language.code);
            // Must come before the dialog is shown and before the expected text is built, because
            // both are to be in the same language.
            testsupport::useLanguage(language.slot);
            login.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
            login.EditUsername->setText(QStringLiteral("demo"));
            login.EditPassword->setText(QStringLiteral("secret"));
            QTest::mouseClick(login.ButtonOK, Qt::LeftButton);
            // The click only starts the attempt, which runs asynchronously; the label is not final
            // until the attempt has ended.
            ASSERT_TRUE(testsupport::waitUntil([&] { return !login.attemptRunning(); }));
            const QString cause = textWithValue(localizedText(row.causeId), causeHost);
            EXPECT_EQ(login.LabelMessage->text(),
                      localizedText("form_main_message_web_service_error") + u' ' + cause);
            EXPECT_FALSE(login.loggedIn());
            testsupport::expectNoClippedText(login, QStringLiteral("login with the service error"));
            testsupport::saveScreenshot(login, QStringLiteral("accounts-login-error-%1").arg(row.name),
                                        language.code);
            // The same dialog serves the next language, so it is closed here and shown afresh with
            // the new texts.
            login.close();
        }
        for (const std::string& host : contacted)
            EXPECT_TRUE(host == "127.0.0.1" || host == "localhost") << "would have contacted " << host;
        // Rows with their own address must fail before a connection is tried: not even a refused
        // attempt may be in the list.
        if (row.address) {
            EXPECT_TRUE(contacted.empty());
        }
        front.finalize();
        loop.service.stop();
    }
    // Language and screen cursor outlive this test, so both are put back for the tests that run
    // after it.
    testsupport::useEnglishTexts();
    vcl::setScreenCursor(Qt::ArrowCursor);
}

} // namespace
