/*
 * Drives the hours, minutes and seconds picker through code, typing, arrow keys, the spin button
 * and the wheel. Its time is a double counted in days, while the three fields show whole numbers
 * derived from it. The fixture shows a live window and counts OnChange, because much of the
 * contract is about when that event is raised: user edits raise it, SetTime() does not. Tests
 * therefore set a start time, act on a field, then compare texts, time and count.
 */
#include "shell/controls/THVMTimePicker.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/UpDown.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Times are fractions of a day, so 12 hours is 0.5.
constexpr double second = 1.0 / 86400;
constexpr double minute = 1.0 / 1440;
constexpr double hour = 1.0 / 24;

// A picker in an active window, counting OnChange.
class TimePicker : public testing::Test {
protected:
    TimePicker() {
        form.setClientSize(200, 60);
        // Owned by the form as its child, so nothing deletes it here.
        picker = new THVMTimePicker(&form);
        picker->setGeometry(8, 8, 100, 21);
        other = new QLineEdit(&form);
        other->setGeometry(8, 34, 100, 21);
        picker->OnChange = [this](QObject* sender) {
            EXPECT_EQ(sender, picker);
            ++changes;
        };
        form.show();
        form.activateWindow();
        // Focus changes and key input depend on an active window, so the tests must not start
        // before it is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QStringList fields() const {
        return {picker->MemoHours->text(), picker->EditMinutes->text(), picker->EditSeconds->text()};
    }

    // Selecting the old text first makes the keys replace it. Each key arrives as a separate edit,
    // so two digits can raise OnChange twice.
    void type(QLineEdit* field, const QString& keys) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

    vcl::Form form;
    THVMTimePicker* picker;
    QLineEdit* other;
    int changes = 0;
};

TEST_F(TimePicker, ShowsValuesWithoutRaisingOnChange) {
    struct Case {
        const char* name;
        double time;
        QStringList shown;
    } cases[] = {
        {"5 minutes", 5 * minute, {"0", "05", "00"}},
        {"1:02:03", (3600 + 2 * 60 + 3) * second, {"1", "02", "03"}},
        {"5 hours", 5.0 / 24, {"5", "00", "00"}},
        {"59.6 s rounds up", 59.6 * second, {"0", "01", "00"}},
        {"4:59.6 rounds up", 299.6 * second, {"0", "05", "00"}},
        {"half a second rounds to even", 0.5 * second, {"0", "00", "00"}},
        {"999:59:59", (999 * 3600 + 59 * 60 + 59) * second, {"999", "59", "59"}},
        {"1000 hours", 1000 * hour, {"0", "00", "00"}},
        {"negative", -5 * minute, {"0", "00", "00"}},
    };
    for (const auto& c : cases) {
        picker->SetTime(c.time);
        EXPECT_EQ(fields(), c.shown) << c.name;
        // Time() returns exactly what was set, even where the fields show a rounded or zero value.
        EXPECT_EQ(picker->Time(), c.time) << c.name;
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(TimePicker, TypingIsLimitedAndRecomputesTime) {
    picker->SetTime(0);
    type(picker->EditMinutes, QStringLiteral("75"));
    // After "7" the time is 7 minutes; after "5" the field would read 75 and is cut to 59. Two
    // keys, two changes.
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("59"));
    // EXPECT_EQ compares doubles exactly, so the picker's arithmetic has to give the very same
    // value as 59 * (1.0 / 1440).
    EXPECT_EQ(picker->Time(), 59 * minute);
    EXPECT_EQ(changes, 2);

    type(picker->EditMinutes, QStringLiteral("7"));
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("7"));
    EXPECT_EQ(picker->Time(), 7 * minute);
    const int beforeExit = changes;
    picker->EditSeconds->setFocus();
    // Leaving the field pads it to two digits. That alters only the text, so no change is raised.
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("07"));
    EXPECT_EQ(changes, beforeExit);

    picker->SetTime(0);
    changes = 0;
    type(picker->EditSeconds, QStringLiteral("9"));
    EXPECT_EQ(picker->Time(), 9 * (1.0 / 86400));
    EXPECT_EQ(changes, 1);
}

TEST_F(TimePicker, RejectedKeystrokesBringBackThePartOfTime) {
    picker->SetTime((3600 + 2 * 60 + 3) * second);
    type(picker->EditSeconds, QStringLiteral("x"));
    // With no digit left, the field is refilled from the stored time, 1:02:03. The edit still
    // counts as one change.
    EXPECT_EQ(picker->EditSeconds->text(), QStringLiteral("03"));
    EXPECT_EQ(changes, 1);

    // Tells rounding from truncation: 299.6 s holds 4 full minutes but is shown as 5, and the
    // emptied field must return to that 05.
    picker->SetTime(299.6 * second);
    picker->EditMinutes->setFocus();
    picker->EditMinutes->selectAll();
    QTest::keyClick(picker->EditMinutes, Qt::Key_Backspace);
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("05"));

    changes = 0;
    type(picker->MemoHours, QStringLiteral("a"));
    EXPECT_EQ(picker->MemoHours->text(), QStringLiteral("0"));
    EXPECT_EQ(changes, 1);
    // Unlike the minutes field above, the hours field may stay empty.
    QTest::keyClick(picker->MemoHours, Qt::Key_Backspace); // an emptied hours field raises nothing
    EXPECT_EQ(picker->MemoHours->text(), QString());
    EXPECT_EQ(changes, 1);
}

TEST_F(TimePicker, ArrowKeysWrapWithoutCarry) {
    // Stepping past an end wraps inside that field and leaves the others alone: 1:59 with minutes
    // up gives 1:00, not 2:00. Hours run from 0 to 999, minutes and seconds from 0 to 59.
    struct Case {
        const char* name;
        QLineEdit* THVMTimePicker::*field;
        double start;
        Qt::Key key;
        QStringList shown;
    } cases[] = {
        {"minutes up at 59",
         &THVMTimePicker::EditMinutes,
         (3600 + 59 * 60) * second,
         Qt::Key_Up,
         {"1", "00", "00"}},
        {"minutes down at 0", &THVMTimePicker::EditMinutes, 3600 * second, Qt::Key_Down, {"1", "59", "00"}},
        {"hours down at 0", &THVMTimePicker::MemoHours, 0, Qt::Key_Down, {"999", "00", "00"}},
        {"hours up at 999", &THVMTimePicker::MemoHours, 999 * hour, Qt::Key_Up, {"0", "00", "00"}},
        {"seconds up at 59", &THVMTimePicker::EditSeconds, (60 + 59) * second, Qt::Key_Up, {"0", "01", "00"}},
        {"seconds down at 0", &THVMTimePicker::EditSeconds, 60 * second, Qt::Key_Down, {"0", "01", "59"}},
    };
    for (const auto& c : cases) {
        picker->SetTime(c.start);
        changes = 0;
        // The table stores pointers to members, which are bound to this test's picker here.
        QLineEdit* field = picker->*c.field;
        field->setFocus();
        QTest::keyClick(field, c.key);
        EXPECT_EQ(fields(), c.shown) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        // The whole field is selected after a step, so typing next replaces the number.
        EXPECT_EQ(field->selectedText(), field->text()) << c.name;
    }
}

TEST_F(TimePicker, LeftAndRightMoveBetweenFields) {
    picker->MemoHours->setFocus();
    QTest::keyClick(picker->MemoHours, Qt::Key_Right);
    EXPECT_EQ(form.focusWidget(), picker->EditMinutes);
    QTest::keyClick(picker->EditMinutes, Qt::Key_Right);
    EXPECT_EQ(form.focusWidget(), picker->EditSeconds);
    QTest::keyClick(picker->EditSeconds, Qt::Key_Left);
    EXPECT_EQ(form.focusWidget(), picker->EditMinutes);
    QTest::keyClick(picker->EditMinutes, Qt::Key_Left);
    EXPECT_EQ(form.focusWidget(), picker->MemoHours);
}

TEST_F(TimePicker, SpinButtonStepsTheFocusedField) {
    picker->SetTime(0);
    other->setFocus();
    picker->UpDown->click(true);
    // When the focus is outside the picker, the spin button takes the seconds field and moves the
    // focus there.
    EXPECT_EQ(form.focusWidget(), picker->EditSeconds);
    EXPECT_EQ(fields(), (QStringList{"0", "00", "01"}));
    picker->EditMinutes->setFocus();
    picker->UpDown->click(false);
    // Minutes go down from 0 to 59 while the seconds keep their 01.
    EXPECT_EQ(fields(), (QStringList{"0", "59", "01"}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(picker->UpDown->position(), 0);
}

TEST_F(TimePicker, WheelStepsOnceWhateverTheDelta) {
    picker->SetTime(0);
    picker->EditMinutes->setFocus();
    const auto wheel = [&](int delta) {
        // Sent straight to the picker, so the step must find the focused minutes field by itself.
        QWheelEvent event(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(picker, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    // 360 is three ordinary notches of 120 but counts as one step up, to 01. The delta of 0 then
    // steps down to 00 and -120 goes on to 59, which makes three changes.
    wheel(360);
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("01"));
    wheel(0);
    wheel(-120);
    EXPECT_EQ(picker->EditMinutes->text(), QStringLiteral("59"));
    EXPECT_EQ(changes, 3);
}

TEST_F(TimePicker, WithoutHours) {
    picker->SetTime(2 * hour);
    picker->SetShowHours(false);
    picker->scale();
    EXPECT_FALSE(picker->GetShowHours());
    // Hiding the hours also drops them from the display: the 2 set above now reads 0.
    EXPECT_EQ(picker->MemoHours->text(), QStringLiteral("0"));
    // The minutes move to the left edge, where the hours field stood.
    EXPECT_EQ(picker->EditMinutes->x(), 1);
    picker->SetFocus();
    EXPECT_EQ(form.focusWidget(), picker->EditMinutes);
    QTest::keyClick(picker->EditMinutes, Qt::Key_Left);
    // With the hours hidden, minutes are the leftmost field and Left has nowhere to go.
    EXPECT_EQ(form.focusWidget(), picker->EditMinutes);
}

TEST_F(TimePicker, LayoutPlacesFieldsSideBySide) {
    // One past the last pixel, the x of a neighbour that touches it. QRect::right() would be one
    // less.
    const auto rightOf = [](const QWidget* w) { return w->x() + w->width(); };
    EXPECT_EQ(picker->MemoHours->pos(), QPoint(1, 2));
    EXPECT_EQ(picker->LabelHoursSeparator->x(), rightOf(picker->MemoHours));
    EXPECT_EQ(picker->EditMinutes->x(), rightOf(picker->LabelHoursSeparator));
    EXPECT_EQ(picker->LabelMinutesSeparator->x(), rightOf(picker->EditMinutes));
    EXPECT_EQ(picker->EditSeconds->x(), rightOf(picker->LabelMinutesSeparator));
    EXPECT_GE(picker->UpDown->x(), rightOf(picker->EditSeconds));
    EXPECT_EQ(picker->UpDown->height(), picker->height() - 3);
    EXPECT_EQ(picker->MemoHours->maxLength(), 3);
    EXPECT_EQ(picker->EditSeconds->maxLength(), 2);
    picker->resize(20, 21); // too narrow: the panel grows to hold the spin button
    // The width follows the spin button's right edge plus 2, whatever smaller width was asked for.
    EXPECT_EQ(picker->width(), rightOf(picker->UpDown) + 2);
}

TEST_F(TimePicker, DisablingReachesEveryPart) {
    picker->SetEnabled(false);
    // The attribute is set on a widget that was disabled itself, so it shows that the picker
    // disabled its parts one by one and did not rely on inheritance.
    for (QWidget* part : std::initializer_list<QWidget*>{picker, picker->MemoHours, picker->EditMinutes,
                                                         picker->EditSeconds, picker->LabelHoursSeparator,
                                                         picker->LabelMinutesSeparator, picker->UpDown})
        EXPECT_TRUE(part->testAttribute(Qt::WA_ForceDisabled));
}

TEST(THVMTimePickerText, DigitsOnly) {
    EXPECT_EQ(THVMTimePicker::parseNumbers(QStringLiteral("a1b2 3")), QStringLiteral("123"));
    EXPECT_TRUE(THVMTimePicker::isNumeric(QLatin1Char('7')));
    // QChar::isDigit() accepts digits of other scripts, so it could not serve as this test.
    EXPECT_FALSE(THVMTimePicker::isNumeric(QChar(0x0663))); // an Arabic-Indic digit is not one
}

} // namespace
