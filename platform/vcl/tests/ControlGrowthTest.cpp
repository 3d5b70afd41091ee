/*
 * Lays out a window around a wrapped label that is too low for its text, shows the window and
 * checks that the label grows while what lies below it, and the window itself, make room. The
 * parameterised test runs one layout with the label in the window, in a group box and on a tabbed
 * page; a second test covers labels that must keep their size. The expected growth is measured on
 * the label before the window is shown, so the checks hold in whatever font the system has.
 */
#include "platform/vcl/ControlGrowth.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/PageControl.h"
#include "testsupport/TextFit.h"

#include <QGroupBox>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString longText = QStringLiteral("Confirm device connection when uploading to other people, "
                                        "in whatever font and text size the system has.");

// Where a wrapped label sits: the window builds the label's parent and returns it.
struct Placement {
    const char* name;
    // Runs after the window has its client size, and the widget it returns belongs to that window,
    // which frees it.
    std::function<QWidget*(vcl::Form&)> parentIn;
};

class WrappedLabelGrowth : public testing::TestWithParam<Placement> {};

// A window of 300x200 with the label at (10, 10), 120 wide and one line high, a control beside it,
// one below it and a button anchored to the window's bottom edge.
TEST_P(WrappedLabelGrowth, TheLabelReadsWholeAndWhatLiesBelowKeepsItsDistance) {
    vcl::Form form;
    form.setClientSize(300, 200);
    QWidget* parent = GetParam().parentIn(form);
    auto* label = new QLabel(longText, parent);
    label->setWordWrap(true);
    label->setGeometry(10, 10, 120, 16);
    auto* beside = new QWidget(parent);
    beside->setGeometry(140, 12, 40, 12);
    auto* below = new QWidget(parent);
    below->setGeometry(10, 30, 120, 20);
    // The button is a child of the window in each placement, so for the group box and the page it
    // moves only if the growth is passed on from the container to the window.
    auto* button = new QWidget(&form);
    button->setGeometry(200, 170, 80, 24);
    form.anchor(button, vcl::AnchorRight | vcl::AnchorBottom);

    // Taken before the window is shown, while the label is still 16 high. If the text needs 64,
    // extra is 48: the control below moves from y 30 to 78 and the window grows from 200 to 248.
    const int needed = label->heightForWidth(label->width());
    ASSERT_GT(needed, 16) << "the text must need more than one line";
    const int extra = needed - 16;

    form.show();
    EXPECT_EQ(label->height(), needed);
    EXPECT_EQ(label->width(), 120);
    // It starts at y 12, above the label's old bottom edge at 26, so it counts as beside the label
    // and must not move.
    EXPECT_EQ(beside->geometry(), QRect(140, 12, 40, 12));
    EXPECT_EQ(below->geometry(), QRect(10, 30 + extra, 120, 20));
    EXPECT_EQ(form.height(), 200 + extra);
    EXPECT_EQ(button->geometry(), QRect(200, 170 + extra, 80, 24));
    EXPECT_EQ(testsupport::clippedTexts(form), QStringList());

    // Shown again, nothing grows further.
    form.hide();
    form.show();
    EXPECT_EQ(label->height(), needed);
    // Growth applied a second time would give 200 + 2 * extra here.
    EXPECT_EQ(form.height(), 200 + extra);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WrappedLabelGrowth,
    testing::Values(Placement{"InTheWindow", [](vcl::Form& form) -> QWidget* { return &form; }},
                    Placement{"InAGroupBox",
                              [](vcl::Form& form) -> QWidget* {
                                  auto* box = new QGroupBox(QStringLiteral("Box"), &form);
                                  box->setGeometry(8, 8, 284, 150);
                                  return box;
                              }},
                    Placement{"OnATabbedPage",
                              [](vcl::Form& form) -> QWidget* {
                                  auto* pages = new vcl::PageControl(&form);
                                  pages->setGeometry(8, 8, 284, 150);
                                  auto* page = new vcl::TabSheet(pages);
                                  page->setCaption(QStringLiteral("Page"));
                                  // The name becomes part of the test's name, so it must be unique
                                  // and hold only letters, digits and underscores.
                                  return page;
                              }}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// The label that has room to spare is not shrunk to its text either.
TEST(WrappedLabelGrowthLimits, AFittingLabelAndOneWithoutWrappingKeepTheirSize) {
    vcl::Form form;
    form.setClientSize(300, 100);
    auto* fitting = new QLabel(QStringLiteral("Short"), &form);
    fitting->setWordWrap(true);
    fitting->setGeometry(10, 10, 200, 40);
    // Word wrap is off in a QLabel unless set, so the long text stays on one line, cut off at 120
    // wide, and the window gets no higher.
    auto* unwrapped = new QLabel(longText, &form);
    unwrapped->setGeometry(10, 60, 120, 16);
    form.show();
    EXPECT_EQ(fitting->geometry(), QRect(10, 10, 200, 40));
    EXPECT_EQ(unwrapped->geometry(), QRect(10, 60, 120, 16));
    EXPECT_EQ(form.height(), 100);
}

} // namespace
