/*
 * Exercises the message box at three levels: the results of keys and the close box, the pixel
 * layout for different contents, and scripted runs in which no user is needed. Modal tests queue
 * their input before showModal(), since that call returns only once the box is closed. Layout
 * tests set the content, call arrangeControls() and compare positions built from 8-pixel gaps. The
 * scripted tests install a MessageBoxScript through ScopedPrompts, then read back what was asked
 * from its list of shown boxes.
 */
#include "shell/controls/TFormHVMDialog.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/RadioGroup.h"
#include "platform/vcl/UiThread.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QtMath>
#include <gtest/gtest.h>

namespace {

// The three ways a user can dismiss a box without clicking one of its buttons.
enum class Action { Enter, Escape, CloseBox };

// Shows a box with the set, acts as the user, and closes it by its close box when the action
// left it open. Returns the box's result and whether the action closed it.
std::pair<int, bool> answer(DialogButtons buttonSet, Action action) {
    TFormHVMDialog box;
    box.setMessage(QStringLiteral("Question?"));
    box.setButtons(buttonSet);
    bool closedByAction = false;
    // Queued before showModal(), which blocks; the timer fires inside the modal loop, when the box
    // is up and has its focus.
    QTimer::singleShot(0, &box, [&] {
        // Keys go to the focused control as they would for a user, or to the box itself when
        // nothing has the focus.
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        if (action == Action::Enter)
            QTest::keyClick(target, Qt::Key_Return);
        else if (action == Action::Escape)
            QTest::keyClick(target, Qt::Key_Escape);
        else
            testsupport::pressCloseBox(box);
        // Read before the fallback below, which would hide the box too and make each action look
        // as if it had closed it.
        closedByAction = !box.isVisible();
        // Without this, a box that ignores the key would keep showModal() from returning and the
        // test would hang.
        if (box.isVisible())
            testsupport::pressCloseBox(box);
    });
    box.showModal();
    return {box.result, closedByAction};
}

TEST(TFormHVMDialog, ResultsOfEveryButtonSet) {
    using enum DialogButtons;
    // For YesNo, Escape gives the same result as the close box, mrNo. With None the keys leave the
    // box open, so closes is false and the result is the one left after the fallback press of the
    // close box.
    struct Case {
        DialogButtons set;
        Action action;
        int result;
        bool closes;
    } cases[] = {
        {YesNo, Action::Enter, vcl::mrYes, true},
        {YesNo, Action::Escape, vcl::mrNo, true},
        {YesNo, Action::CloseBox, vcl::mrNo, true},
        {OkCancel, Action::Enter, vcl::mrOk, true},
        {OkCancel, Action::Escape, vcl::mrCancel, true},
        {OkCancel, Action::CloseBox, vcl::mrCancel, true},
        {Ok, Action::Enter, vcl::mrOk, true},
        {Ok, Action::Escape, vcl::mrOk, true},
        {Ok, Action::CloseBox, vcl::mrOk, true},
        {None, Action::Enter, vcl::mrOk, false},
        {None, Action::Escape, vcl::mrOk, false},
        {None, Action::CloseBox, vcl::mrOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << int(c.set) << " action " << int(c.action));
        const auto [result, closed] = answer(c.set, c.action);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(closed, c.closes);
    }
}

TEST(TFormHVMDialog, ButtonSetsAndPresets) {
    TFormHVMDialog box;
    EXPECT_EQ(box.result, 0);
    // The result is still 0 and both buttons are still hidden, so an unknown value must not fall
    // through to some default set.
    box.setButtons(static_cast<DialogButtons>(7)); // outside the set: nothing changes
    EXPECT_EQ(box.result, 0);
    EXPECT_TRUE(box.HVMBitBtnLeft->isHidden());
    EXPECT_TRUE(box.HVMBitBtnRight->isHidden());
    box.setButtons(DialogButtons::YesNo);
    // Choosing a set already stores the result that applies if nobody presses a button: No for
    // YesNo, Cancel for OkCancel, OK for Ok.
    EXPECT_EQ(box.result, vcl::mrNo);
    EXPECT_EQ(box.HVMBitBtnLeft->text(), QStringLiteral("Yes"));
    EXPECT_EQ(box.HVMBitBtnRight->text(), QStringLiteral("No"));
    box.setButtons(DialogButtons::OkCancel);
    EXPECT_EQ(box.result, vcl::mrCancel);
    EXPECT_EQ(box.HVMBitBtnLeft->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.HVMBitBtnRight->text(), QStringLiteral("Cancel"));
    box.setButtons(DialogButtons::Ok);
    EXPECT_EQ(box.result, vcl::mrOk);
    // A single OK sits on the right button. isHidden() is used because isVisible() would be false
    // for both buttons in a box that has not been shown.
    EXPECT_TRUE(box.HVMBitBtnLeft->isHidden());
    EXPECT_FALSE(box.HVMBitBtnRight->isHidden());
}

TEST(TFormHVMDialog, NoticeLayout) {
    TFormHVMDialog box;
    box.setMessage(QStringLiteral("Done."));
    box.setIcon(DialogIcon::Information);
    box.setButtons(DialogButtons::Ok);
    box.arrangeControls();
    // The button top is 8 + 26 + 8 + 8 = 50 for a memo of 26, and the height is 50 + 25 + 8 + 8 =
    // 91 with a button of 25.
    EXPECT_EQ(box.clientHeight(), 91);
    EXPECT_EQ(box.HVMBitBtnRight->y(), 50);
    EXPECT_EQ(box.Memo->height(), 26);
    EXPECT_FALSE(box.ImageInformation->isHidden());
    EXPECT_EQ(box.ImageInformation->pos(), QPoint(8, 8));
    EXPECT_EQ(box.icon(), DialogIcon::Information);
    box.setIcon(static_cast<DialogIcon>(9)); // outside the set: no icon
    EXPECT_TRUE(box.ImageInformation->isHidden());
    EXPECT_EQ(box.icon(), std::nullopt);
}

TEST(TFormHVMDialog, MemoGrowsToShowItsLines) {
    TFormHVMDialog box;
    // Lines of the font with their leading, and the pixel the view needs past the last.
    const int lineHeight = qCeil(QFontMetricsF(box.Memo->font()).lineSpacing());
    const int threeLines = 3 * lineHeight + 1;
    box.setMessage(QStringLiteral("One"));
    // setMessage() adds a line and does not replace the text, so the memo now holds two lines.
    box.setMessage(QStringLiteral("Two"));
    EXPECT_EQ(box.Memo->height(), std::max(26, 2 * lineHeight + 1)) << "as designed, or as two lines need";
    box.setMessage(QStringLiteral("Three"));
    EXPECT_EQ(box.memoLineCount(), 3);
    EXPECT_EQ(box.Memo->height(), threeLines);
    box.setButtons(DialogButtons::YesNo);
    box.arrangeControls();
    // Top margin, memo, then two gaps of 8. With a line height of 13, threeLines is 40, the
    // buttons start at 64 and the client height is 64 + 25 + 16 = 105.
    const int buttonsTop = 8 + threeLines + 8 + 8;
    EXPECT_EQ(box.HVMBitBtnLeft->y(), buttonsTop);
    EXPECT_EQ(box.HVMBitBtnRight->y(), buttonsTop);
    EXPECT_EQ(box.clientHeight(), buttonsTop + 25 + 8 + 8);

    // Embedded line breaks and wrapping count as display lines.
    TFormHVMDialog broken;
    broken.setMessage(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(broken.Memo->height(), threeLines);

    TFormHVMDialog wrapped;
    const QFontMetrics metrics(wrapped.Memo->font());
    QString text;
    // Text a little over 2.5 memo widths cannot fit on two lines, and leaves about half a line
    // spare for what word wrapping wastes, so it takes three.
    while (metrics.horizontalAdvance(text) < 2.5 * wrapped.Memo->width())
        text += QStringLiteral("word ");
    wrapped.setMessage(text);
    EXPECT_EQ(wrapped.memoLineCount(), 3);
    EXPECT_EQ(wrapped.Memo->height(), threeLines);
}

TEST(TFormHVMDialog, LateAdjustmentFollowsNewWrapping) {
    TFormHVMDialog box;
    const QFontMetrics metrics(box.Memo->font());
    const int narrow = box.Memo->width();
    // The radio list widens the memo by 48 pixels, the same amount by which it moves the right
    // button in RadioListAndCheckBox.
    const int wide = narrow + (355 - 307);
    QString text;
    // Aims halfway between three narrow and three wide lines. If narrow were 200, wide would be
    // 248 and the target (600 + 744) / 2 = 672: too long for three lines of 200, short enough for
    // three of 248.
    while (metrics.horizontalAdvance(text) < (3 * narrow + 3 * wide) / 2)
        text += QStringLiteral("ab ");
    box.setMessage(text);
    // The line counts are asserted because the height check proves nothing unless the text really
    // drops from four lines to three.
    ASSERT_EQ(box.memoLineCount(), 4);
    box.setRadioItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_EQ(box.Memo->width(), wide);
    ASSERT_EQ(box.memoLineCount(), 3);
    // grab() renders the box without showing it. The height is compared after this paint, when it
    // has to match the new wrapping and no longer the four lines measured first.
    box.grab(); // a paint
    EXPECT_EQ(box.Memo->height(), 3 * qCeil(QFontMetricsF(box.Memo->font()).lineSpacing()) + 1);
}

TEST(TFormHVMDialog, RadioListAndCheckBox) {
    TFormHVMDialog box;
    EXPECT_EQ(box.getSelectedIndex(), -1);
    box.setMessage(QStringLiteral("Choose"));
    box.setRadioItems({QStringLiteral("Suomi"), QStringLiteral("English"), QStringLiteral("Svenska")});
    EXPECT_FALSE(box.RadioGroup->isHidden());
    EXPECT_EQ(box.RadioGroup->size(), QSize(291, 120));
    // Filling the list selects its first entry; before that, the index was -1.
    EXPECT_EQ(box.getSelectedIndex(), 0);
    EXPECT_EQ(box.clientWidth(), 355);
    box.setButtons(DialogButtons::OkCancel);
    EXPECT_EQ(box.HVMBitBtnRight->x(), 214 + 48);
    box.setCheckBoxTextId(QStringLiteral("gen_select"));
    box.arrangeControls();
    // The parts stack downwards: the list starts at 8 + 26 + 8 = 42 and the check box at 42 + 120
    // + 8 = 170.
    EXPECT_EQ(box.RadioGroup->y(), 8 + 26 + 8);
    EXPECT_EQ(box.HVMCheckBox->y(), box.RadioGroup->y() + 120 + 8);
    // It ends inside the box: its left edge plus the right margin, not the box's width less 10.
    EXPECT_EQ(box.HVMCheckBox->x() + box.HVMCheckBox->width(), 355 - 8);
    EXPECT_EQ(box.checkBoxText(), QStringLiteral("Select"));
    EXPECT_FALSE(box.isChecked());
    box.setSelectedIndex(2);
    EXPECT_EQ(box.getSelectedIndex(), 2);

    TFormHVMDialog empty;
    // An empty list counts as no list: the group stays hidden, the index stays -1 and the box is
    // not widened to 355.
    empty.setRadioItems({});
    EXPECT_EQ(empty.getSelectedIndex(), -1);
    EXPECT_TRUE(empty.RadioGroup->isHidden());
    EXPECT_EQ(empty.clientWidth(), 289);
}

TEST(TFormHVMDialog, HeightIsAtLeast48) {
    TFormHVMDialog box;
    // With the memo hidden and no buttons there is nothing left to give the box its height, so the
    // lower limit decides.
    box.Memo->hide();
    box.setButtons(DialogButtons::None);
    box.arrangeControls();
    EXPECT_EQ(box.clientHeight(), 48);
}

TEST(TFormHVMDialog, ShowSetsTheRadioCaptionAndStaysOnTop) {
    TFormHVMDialog box;
    box.setRadioItems({QStringLiteral("x")});
    box.setButtons(DialogButtons::Ok);
    // Ends the modal loop from inside; the caption and window flag are then read from the box
    // after it has closed.
    QTimer::singleShot(0, &box, [&] { box.HVMBitBtnRight->click(); });
    box.showModal();
    EXPECT_EQ(box.RadioGroup->title(), QStringLiteral("Select"));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.result, vcl::mrOk);
}

TEST(TFormHVMDialog, AsksForItsDesignedFont) {
    const TFormHVMDialog box;
    // QFont::family() returns the name that was requested, not the font the system picked, so this
    // holds on machines without that font.
    EXPECT_EQ(box.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(box.font().pointSize(), 8);
}

TEST(MessageBoxScript, AnswersBoxesAndRecordsThem) {
    MessageBoxScript script;
    vcl::ScopedPrompts scope(script);
    // One reply for three boxes: press Yes, tick the check box, choose radio entry 1. The first
    // box uses it up, and the two notices after it run without a reply.
    script.push({vcl::mrYes, true, 1});

    TFormHVMDialog question;
    question.setTitle(QStringLiteral("Merge"));
    question.setMessage(QStringLiteral("Merge them?"));
    question.setButtons(DialogButtons::YesNo);
    question.setIcon(DialogIcon::Question);
    question.setCheckBoxTextId(QStringLiteral("gen_select"));
    question.setRadioItems({QStringLiteral("a"), QStringLiteral("b")});
    question.showModal();
    EXPECT_EQ(question.result, vcl::mrYes);
    EXPECT_TRUE(question.isChecked());
    EXPECT_EQ(question.getSelectedIndex(), 1);

    showMessageBox(QStringLiteral("form_main_text1"), QStringLiteral("gen_application_name"),
                   DialogIcon::Information, true);
    // The last argument tells whether the strings are text ids. With true the notice above shows
    // the looked-up texts; with false "Plain" appears as it stands.
    showMessageBox(QStringLiteral("Plain"), QStringLiteral("Title"), DialogIcon::Warning, false);
    // Asserted, not merely expected, because the entries are indexed below. They are kept in the
    // order the boxes were shown.
    ASSERT_EQ(script.shown().size(), 3u);
    const auto& merge = script.shown()[0];
    EXPECT_EQ(merge.title, QStringLiteral("Merge"));
    EXPECT_EQ(merge.lines, QStringList{QStringLiteral("Merge them?")});
    EXPECT_EQ(merge.icon, DialogIcon::Question);
    EXPECT_EQ(merge.buttons, DialogButtons::YesNo);
    EXPECT_EQ(merge.checkBoxText, QStringLiteral("Select"));
    EXPECT_EQ(merge.radioItems.size(), 2);
    const auto& notice = script.shown()[1];
    EXPECT_EQ(notice.title, QStringLiteral("Havelmoor Zeredira"));
    EXPECT_TRUE(notice.lines.at(0).startsWith(QStringLiteral("Measurements are being uploaded")));
    EXPECT_EQ(notice.buttons, DialogButtons::Ok);
    EXPECT_EQ(script.shown()[2].lines, QStringList{QStringLiteral("Plain")});
}

TEST(MessageBoxScript, UnansweredBoxKeepsItsPreset) {
    MessageBoxScript script;
    vcl::ScopedPrompts scope(script);
    TFormHVMDialog box;
    box.setButtons(DialogButtons::YesNo);
    box.showModal();
    // With no reply pushed, the result set by setButtons() survives, and the box is still
    // recorded.
    EXPECT_EQ(box.result, vcl::mrNo);
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST(TFormHVMDialog, ExceptionsReachingTheEventLoopAreShownInTheBox) {
    MessageBoxScript script;
    vcl::ScopedPrompts scope(script);
    reportExceptionsInMessageBox();
    vcl::postToUiThread([] { throw vcl::Exception(QStringLiteral("Something failed")); });
    // The posted function runs only when the event loop does, so the test has to wait for the box
    // and cannot check straight away.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !script.shown().empty(); }));
    // The reporter is global and is removed before the assertion: a failing ASSERT returns at once
    // and would leave it installed for later tests.
    vcl::setExceptionReporter({});
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].lines, QStringList{QStringLiteral("Something failed")});
    EXPECT_EQ(script.shown()[0].icon, DialogIcon::Error);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Havelmoor Zeredira"));
}

} // namespace
