/*
 * Drives the time-zone, date and resend dialogs by simulated clicks and keys and checks their
 * results, texts and message boxes. The modal dialogs are operated from a timer that fires inside
 * their own event loop, and their result is read once they have closed. The resend dialog is shown
 * without blocking, so that a test can look at it between sending a request and letting the fake
 * service answer with settle(). Message boxes go to a script that records them. Language, time
 * zone, locale and cursor are process-wide, so the tests set them first and put them back.
 */
#include "DialogTestSupport.h"
#include "FakeAccountServices.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/TFormTimeZoneSelection.h"
#include "accounts/TimeZoneCombo.h"
#include "platform/vcl/Button.h"
#include "platform/vcl/Cursor.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/EnvScope.h"
#include "testsupport/Languages.h"
#include "testsupport/LocaleScope.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Starts each test with English texts and ends it with the arrow cursor, so that a wait cursor
// left by one test does not reach the next.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useEnglishTexts(); }
    void TearDown() override { vcl::setScreenCursor(Qt::ArrowCursor); }

    // Shows the window modally and runs act once it is up.
    void showModally(vcl::Form& form, std::function<void()> act) {
        // Queued before showModal blocks, so it runs once the window's event loop turns. If act
        // leaves the window open, the close box is pressed; otherwise showModal would not return
        // and the test would hang. A window that act has already closed is left alone, which keeps
        // the result act produced.
        QTimer::singleShot(0, &form, [&form, act] {
            act();
            if (form.isVisible())
                testsupport::pressCloseBox(form);
        });
        form.showModal();
    }

    MessageBoxScript boxes;
    // Has to follow boxes, from which it is constructed: members are built in order of declaration
    // and destroyed in reverse.
    vcl::ScopedPrompts answering{boxes};
};

// The names as the service sent them, this computer's zone among them: shown unchanged, in
// their order with the duplicate, and none chosen for the user.
TEST_F(SmallDialogs, TimeZoneNamesAreListedAsReceivedWithNoneSelected) {
    // Matches the first name in the list, so a dialog that preselected the computer's zone would
    // be caught by the index check below.
    const testsupport::EnvScope zone("TZ", "Asia/Tokyo");
    const QStringList names{"Tokyo Standard Time", "B zone", "Korea Standard Time", "B zone"};
    TFormTimeZoneSelection dialog;
    dialog.setTimeZoneNames({names.begin(), names.end()});
    QStringList shown;
    for (int i = 0; i < dialog.ComboBoxTimeZone->count(); ++i)
        shown << dialog.ComboBoxTimeZone->itemText(i);
    EXPECT_EQ(shown, names);
    EXPECT_EQ(dialog.ComboBoxTimeZone->currentIndex(), -1);
    EXPECT_TRUE(dialog.getSelectedTimeZone().isEmpty());
    EXPECT_FALSE(dialog.ComboBoxTimeZone->isEditable());
    // A second call replaces the list: one entry, not five. The index is checked again because a
    // QComboBox by itself selects the first item added to an empty box.
    dialog.setTimeZoneNames({"C zone"});
    EXPECT_EQ(dialog.ComboBoxTimeZone->count(), 1);
    EXPECT_EQ(dialog.ComboBoxTimeZone->currentIndex(), -1);
}

// The combo shows a readable text for each id but gives back the id itself. An index passed in
// wins over the computer's zone, which is looked up only when that index is -1.
TEST(TimeZoneCombo, ShowsCatalogueTextsAndSelectsTheAccountsOrThisComputersZone) {
    const std::vector<QString> ids{"FLE Standard Time", "Tokyo Standard Time", "Nowhere Time"};
    // Here selected is the index passed in, -1 for none, and expected is the index the box must
    // end on, -1 for no selection.
    struct Row {
        const char* name;
        const char* computerZone;
        int selected;
        int expected;
    };
    // In the first row Tokyo would give index 1, but the index 0 passed in wins. The second row
    // passes -1, so Tokyo is found at 1. Denver matches none of the three ids, so nothing is
    // selected.
    const Row rows[] = {
        {"account's zone", "Asia/Tokyo", 0, 0},
        {"computer's zone", "Asia/Tokyo", -1, 1},
        {"computer's zone elsewhere in the list", "Europe/Helsinki", -1, 0},
        {"computer's zone not listed", "America/Denver", -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testsupport::EnvScope zone("TZ", row.computerZone);
        QComboBox box;
        fillTimeZoneCombo(box, ids, row.selected);
        ASSERT_EQ(box.count(), 3);
        // The expected offset is the same on whatever day the test runs, although this zone
        // observes summer time.
        EXPECT_TRUE(box.itemText(0).startsWith(QStringLiteral("(UTC+02:00) ")))
            << box.itemText(0).toStdString();
        EXPECT_TRUE(box.itemText(1).startsWith(QStringLiteral("(UTC+09:00) ")))
            << box.itemText(1).toStdString();
        // An id that the catalogue does not know is shown as it is, without an offset.
        EXPECT_EQ(box.itemText(2), QStringLiteral("Nowhere Time"));
        EXPECT_EQ(box.currentIndex(), row.expected);
        EXPECT_EQ(selectedTimeZoneId(box), row.expected < 0 ? QString() : ids[row.expected]);
    }
}

// With nothing chosen, OK shows a message and does not close the dialog; the close box pressed by
// showModally then ends it, which gives result 2.
TEST_F(SmallDialogs, TimeZoneOkWithoutChoiceAsksForOneAndStaysOpen) {
    TFormTimeZoneSelection dialog;
    dialog.setTimeZoneNames({});
    bool openAfterOk = false;
    showModally(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Time zone selection"));
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        // Noted inside the callback, because the window is closed by the time showModally returns.
        openAfterOk = dialog.isVisible();
    });
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].lines, QStringList{testsupport::englishText("form_time_zone_text2")});
    EXPECT_EQ(boxes.shown()[0].title, testsupport::englishText("form_time_zone_text1"));
    EXPECT_EQ(boxes.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialog.result, 2);
}

TEST_F(SmallDialogs, TimeZoneChosenGivesResultOneAndTheName) {
    TFormTimeZoneSelection dialog;
    dialog.setTimeZoneNames({"FLE Standard Time", "GTB Standard Time"});
    showModally(dialog, [&] {
        dialog.ComboBoxTimeZone->setCurrentIndex(1);
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    });
    // OK closed the window itself, so showModally pressed no close box and the result stays 1.
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(dialog.getSelectedTimeZone(), QStringLiteral("GTB Standard Time"));
    // Shown again and closed by its close box or Escape: result 2.
    showModally(dialog, [&] { testsupport::pressCloseBox(dialog); });
    // The showing before ended with 1, so a 2 here also proves that the old result is not kept.
    EXPECT_EQ(dialog.result, 2);
    showModally(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.result, 2);
    EXPECT_TRUE(boxes.shown().empty());
}

// The caption and label identifiers are borrowed from another dialog: the test needs only texts
// that exist. The same dialog is shown twice, to prove that texts and result are renewed at each
// showing.
TEST_F(SmallDialogs, DateSelectionResultsAndTexts) {
    TFormSelectDate dialog;
    dialog.captionTextId = QStringLiteral("form_time_zone_text1");
    dialog.labelTextId = QStringLiteral("form_time_zone_text2");
    dialog.TheCalendar->setSelectedDate(QDate(1980, 1, 1));
    showModally(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), testsupport::englishText("form_time_zone_text1"));
        EXPECT_EQ(dialog.TheLabel->text(), testsupport::englishText("form_time_zone_text2"));
        dialog.TheCalendar->setSelectedDate(QDate(1981, 2, 3));
        QTest::mouseClick(dialog.HVMButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(dialog.TheCalendar->selectedDate(), QDate(1981, 2, 3));

    // An unknown identifier gives an empty title, neither the identifier itself nor the caption of
    // the showing before.
    dialog.captionTextId = QStringLiteral("no_such_identifier");
    dialog.labelTextId = QStringLiteral("form_account_text1");
    showModally(dialog, [&] {
        EXPECT_EQ(dialog.result, 2) << "reset at show";
        EXPECT_EQ(dialog.windowTitle(), QString());
        EXPECT_EQ(dialog.TheLabel->text(), testsupport::englishText("form_account_text1"));
        dialog.TheCalendar->setSelectedDate(QDate(1990, 5, 5));
        QTest::mouseClick(dialog.HVMButtonCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.result, 2);
}

// The calendar names months and days in the interface language, also on a computer whose own
// locale speaks another one.
TEST_F(SmallDialogs, DateSelectionCalendarSpeaksTheInterfaceLanguage) {
    // The month and monday fields are the expected texts for the interface language in slot,
    // encoded as UTF-8.
    struct Case {
        const char* computerLocale;
        int slot;
        const char* month;
        const char* monday;
    };
    // The computer's locale and the interface language differ in the first three rows: with fi_FI
    // and the English slot the month must read "January", not "tammikuu".
    const Case cases[] = {
        {"en_US", TLocalizationHandler::finnishSlot, "tammikuu", "ma"},
        {"en_US", TLocalizationHandler::swedishSlot, "januari", "mån"},
        {"fi_FI", TLocalizationHandler::englishSlot, "January", "Mon"},
        {"sv_FI", TLocalizationHandler::swedishSlot, "januari", "mån"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.computerLocale) + ", interface slot " + std::to_string(c.slot));
        // Locale and language are both in place before the dialog is built, and the locale is
        // restored at the end of each pass.
        const testsupport::LocaleScope computer(c.computerLocale);
        testsupport::useLanguage(c.slot);
        TFormSelectDate dialog;
        dialog.TheCalendar->setSelectedDate(QDate(1970, 1, 1));
        showModally(dialog, [&] {
            // The month button and the day table are found by the object names Qt gives them
            // inside QCalendarWidget. A failed ASSERT leaves only this callback, so showModally
            // still closes the window.
            const auto* month =
                dialog.TheCalendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(month->text(), QString::fromUtf8(c.month));
            const auto* days =
                dialog.TheCalendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
            ASSERT_NE(days, nullptr);
            // Row 0 of the calendar's model holds the day names. Monday is looked for in the whole
            // row, since its column depends on which day the week starts with.
            QStringList header;
            for (int column = 0; column < days->model()->columnCount(); ++column)
                header << days->model()->index(0, column).data().toString();
            EXPECT_TRUE(header.contains(QString::fromUtf8(c.monday))) << header.join(' ').toStdString();
        });
    }
    // TearDown resets only the cursor, so the language is put back here.
    testsupport::useEnglishTexts();
}

// Keeps the dialog open without blocking, with a fake service that answers a resend request with
// the text in result.
class ResendDialog : public SmallDialogs {
protected:
    void SetUp() override {
        SmallDialogs::SetUp();
        dialog.setServices(&services);
        // Reads result when the answer is given, not now, so a test can still change it after
        // SetUp.
        services.answers[QStringLiteral("resendPassword")] = [this](FakeAccountServices::Call& call) {
            *call.result = result;
            return true;
        };
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    void TearDown() override {
        dialog.close();
        SmallDialogs::TearDown();
    }

    // Declared before the dialog, which holds its address, so it is destroyed later.
    FakeAccountServices services;
    TFormResendCreds dialog;
    QString result = QStringLiteral("Success");
};

TEST_F(ResendDialog, TextsInTheChosenLanguageButtonsFixedAndTheFieldApartFromItsCaption) {
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        // Closed and shown again so that the dialog takes up its texts in the language just
        // chosen.
        dialog.close();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), localizedText(QStringLiteral("form_resend_credentials_text7")));
        EXPECT_EQ(dialog.ButtonOK->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialog.ButtonCancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog.LabelInfo->text(), localizedText(QStringLiteral("form_resend_credentials_text1")));
        // Measured from the caption's text, not the label's width. A label at x 10 with a text 80
        // pixels wide ends at 90, so the field may start at 96 or further right.
        const int captionEnd =
            dialog.LabelUsername->x() +
            dialog.LabelUsername->fontMetrics().horizontalAdvance(dialog.LabelUsername->text());
        EXPECT_GE(dialog.EditUsername->x() - captionEnd, 6) << "gap between the caption and its field";
    }
    testsupport::useEnglishTexts();
}

TEST_F(ResendDialog, EmptyNameIsRefused) {
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].lines, QStringList{testsupport::englishText("form_resend_credentials_text6")});
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Send password"));
    // The refusal comes before any request is sent.
    EXPECT_TRUE(services.started.isEmpty());
}

// Until settle() delivers the answer the request is pending: OK is disabled against a second
// request, while Cancel remains usable.
TEST_F(ResendDialog, OkIsDisabledWhileTheRequestRunsAndSuccessCloses) {
    dialog.EditUsername->setText(QStringLiteral("demo"));
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    EXPECT_TRUE(dialog.ButtonCancel->isEnabled());
    EXPECT_EQ(vcl::screenCursor(), Qt::WaitCursor);
    services.settle();
    // Uses at(), which throws when no box was shown, so the test fails instead of reading past the
    // end.
    EXPECT_EQ(boxes.shown().at(0).lines,
              QStringList{testsupport::englishText("form_resend_credentials_text3")});
    EXPECT_EQ(boxes.shown().at(0).icon, DialogIcon::Information);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
}

// An unknown user gives a warning and leaves the dialog open with OK enabled again, so the name
// can be corrected. Only a new showing empties the field.
TEST_F(ResendDialog, UnknownUserKeepsTheNameForCorrectionUntilShownAgain) {
    result = QStringLiteral("UserNotFound");
    dialog.EditUsername->setText(QStringLiteral("nobody"));
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    services.settle();
    EXPECT_EQ(boxes.shown().at(0).lines,
              QStringList{testsupport::englishText("form_resend_credentials_text4")});
    EXPECT_EQ(boxes.shown().at(0).icon, DialogIcon::Warning);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.EditUsername->text(), QStringLiteral("nobody"));
    EXPECT_TRUE(dialog.ButtonOK->isEnabled());
    dialog.close();
    dialog.show();
    EXPECT_EQ(dialog.EditUsername->text(), QString());
}

// The request is still pending when Cancel closes the dialog, and settle() delivers its "Success"
// afterwards. That late answer must bring up no message box, and the wait cursor must be gone.
TEST_F(ResendDialog, AnswerAfterCancelShowsNothing) {
    dialog.EditUsername->setText(QStringLiteral("demo"));
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
    services.settle();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
}

} // namespace
