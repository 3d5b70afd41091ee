/*
 * Tests the about box with a version check that the test answers by hand and with prompts answered
 * by a script, so neither a network nor a user is needed. A click on the check button reaches
 * FakeVersionCheck, which keeps the result pointers and continuations; answer() or fail() then
 * completes the check. What the box does next shows in three places: `calls` for the services it
 * was given, `prompts` for message boxes and offered updates, and its own visibility.
 */
#include "shell/windows/TFormAbout.h"

#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/VersionCheck.h"
#include "testsupport/Languages.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Takes the check and lets the test answer it.
class FakeVersionCheck : public VersionCheck {
public:
    // When the check is accepted, the result pointers and continuations are kept for later, so the
    // strings behind them must still exist when the test answers. A refused check is counted, but
    // its pointers and continuations are dropped.
    bool checkVersion(const QString& product, const QString& version, QString* status, QString* updateAddress,
                      Continuation onSuccess, Continuation onFailure) override {
        ++calls;
        askedProduct = product;
        askedVersion = version;
        if (!accept)
            return false;
        status_ = status;
        updateAddress_ = updateAddress;
        success_ = std::move(onSuccess);
        failure_ = std::move(onFailure);
        return true;
    }
    // Needs an accepted check first, since the pointers are null until then. Both strings are
    // filled before the continuation runs, so that it finds the result in place.
    void answer(const QString& status, const QString& address) {
        *status_ = status;
        *updateAddress_ = address;
        success_();
    }
    void fail() { failure_(); }

    bool accept = true;
    int calls = 0;
    QString askedProduct;
    QString askedVersion;

private:
    QString* status_ = nullptr;
    QString* updateAddress_ = nullptr;
    Continuation success_;
    Continuation failure_;
};

// Message boxes as MessageBoxScript answers them; the update window is answered with `updated`.
class AboutPrompts : public MessageBoxScript {
public:
    // The update window is never really run: its address is noted and `updated` is set as if the
    // user had started or postponed the update. Returning true marks the form as answered. Every
    // other form goes to the script.
    bool answerModal(vcl::Form& form) override {
        if (auto* update = qobject_cast<TFormAutomaticUpdate*>(&form)) {
            offered << update->downloadAddress();
            update->updated = updateStarted;
            return true;
        }
        return MessageBoxScript::answerModal(form);
    }
    bool updateStarted = false;
    QStringList offered;
};

// `about` is declared last and so destroyed first, while the check, the update window and the list
// its callbacks write to still exist. `prompts` likewise outlives the scope that refers to it.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useEnglishTexts();
        about.setServices({&check, &update, [this] { calls << QStringLiteral("web service error"); },
                           [this] { calls << QStringLiteral("update required"); },
                           [this] { calls << QStringLiteral("close main window"); }});
        localizationHandler().updateAllCaptions();
        about.show();
    }

    // Expects the counter to be 0 before the click, so tests that call this repeatedly must reset
    // it. A failed assertion here leaves only this helper, not the calling test.
    void checkAnswered(const QString& status) {
        about.ButtonCheckVersion->click();
        ASSERT_EQ(check.calls, 1);
        check.answer(status, QStringLiteral("https://service.example/files/setup.bin"));
    }

    FakeVersionCheck check;
    AboutPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormAutomaticUpdate update;
    QStringList calls;
    TFormAbout about;
};

TEST_F(AboutBoxTest, ShowsVersionAndCopyright) {
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.LabelVersion->text(),
              QStringLiteral("Version ") + TCommon::getVersionInfo(QStringLiteral("FileVersion")));
    EXPECT_EQ(about.LabelCopyright->text(), localizedText("form_about_copyright"));
    EXPECT_EQ(about.ButtonCheckVersion->text(), localizedText("form_automatic_update_text12"));
}

TEST_F(AboutBoxTest, EnterAndEscapeClose) {
    // Each key closes the box, so it is shown again and waited for before the next key is sent.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

TEST_F(AboutBoxTest, CheckSendsTheProgramsNameAndVersion) {
    about.ButtonCheckVersion->click();
    EXPECT_EQ(check.askedProduct, QStringLiteral("Havelmoor Zeredira"));
    EXPECT_EQ(check.askedVersion, TCommon::getVersionInfo(QStringLiteral("FileVersion")));
}

// The status is compared with exact case: "outofdate" isn't "OutOfDate" and counts as current, as
// does an empty status. None of them may offer an update or close the box.
TEST_F(AboutBoxTest, AnyOtherStatusSaysTheVersionIsCurrent) {
    for (const char* status : {"UpToDate", "outofdate", ""}) {
        SCOPED_TRACE(status);
        check.calls = 0;
        checkAnswered(QString::fromLatin1(status));
        ASSERT_FALSE(prompts.shown().empty());
        const MessageBoxScript::Shown& box = prompts.shown().back();
        EXPECT_EQ(box.title, localizedText("form_automatic_update_text13"));
        EXPECT_EQ(box.lines, QStringList{localizedText("form_automatic_update_text14")});
        EXPECT_EQ(box.icon, DialogIcon::Information);
        EXPECT_EQ(box.buttons, DialogButtons::Ok);
    }
    EXPECT_TRUE(prompts.offered.isEmpty());
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(calls.isEmpty());
}

// The status and the user's choice, with the service calls and the visibility they must lead to.
struct OfferCase {
    const char* status;
    bool updateStarted;
    QStringList calls;
    bool aboutOpen;
};

TEST_F(AboutBoxTest, OfferedUpdateEndsTheProgramWhenStartedOrRequired) {
    // Only a postponed OutOfDate lets the program go on. A postponed Unsupported first reports
    // that the update is required and then closes the main window; a started update closes it
    // without that report.
    const std::vector<OfferCase> cases = {
        {"OutOfDate", false, {}, true},
        {"OutOfDate", true, {"close main window"}, false},
        {"Unsupported", false, {"update required", "close main window"}, false},
        {"Unsupported", true, {"close main window"}, false},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.updateStarted ? ", started" : ", postponed"));
        about.show();
        calls.clear();
        prompts.offered.clear();
        check.calls = 0;
        prompts.updateStarted = c.updateStarted;
        checkAnswered(QString::fromLatin1(c.status));
        EXPECT_EQ(prompts.offered, QStringList{QStringLiteral("https://service.example/files/setup.bin")});
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(about.isVisible(), c.aboutOpen);
        EXPECT_EQ(about.status(), QString::fromLatin1(c.status));
    }
    // In none of the four cases may a message box appear besides the update window.
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(AboutBoxTest, FailedCheckShowsTheWebServiceErrorAndStaysOpen) {
    about.ButtonCheckVersion->click();
    check.fail();
    EXPECT_EQ(calls, QStringList{QStringLiteral("web service error")});
    EXPECT_TRUE(about.isVisible());
}

// If the check doesn't start, no continuation will ever come, so the box must stay usable and
// report nothing.
TEST_F(AboutBoxTest, RefusedStartChangesNothing) {
    check.accept = false;
    about.ButtonCheckVersion->click();
    EXPECT_EQ(check.calls, 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(about.isVisible());
}

} // namespace
