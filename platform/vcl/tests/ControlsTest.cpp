/*
 * Exercises the small controls one by one: the radio group's index, the page control's tabs,
 * exclusive menu items, the screen cursor and the spin button. Most checks set a state by code,
 * then act as the user would, and compare both the state and the number of events raised. The
 * tests share no objects, but the cursor is state of the whole application, so its test leaves it
 * restored.
 */
#include "platform/vcl/Cursor.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/RadioGroup.h"
#include "platform/vcl/UpDown.h"

#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(RadioGroup, ItemIndex) {
    vcl::RadioGroup group;
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItems({QStringLiteral("Metric"), QStringLiteral("Imperial")});
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(1);
    EXPECT_EQ(group.itemIndex(), 1);
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);

    int clicks = 0;
    // Attached after the index was set by code, so the count covers the mouse click alone.
    group.OnClick = [&](QObject*) { ++clicks; };
    group.show();
    QTest::mouseClick(group.findChildren<QRadioButton*>().at(0), Qt::LeftButton);
    EXPECT_EQ(group.itemIndex(), 0);
    EXPECT_EQ(clicks, 1);

    // Item 0 is selected at this point; new items drop the selection instead of keeping the index.
    group.setItems({QStringLiteral("One")});
    EXPECT_EQ(group.items(), QStringList{QStringLiteral("One")});
    EXPECT_EQ(group.itemIndex(), -1);
    group.clearItems();
    EXPECT_EQ(group.itemIndex(), -1);
}

TEST(PageControl, TabSheetsCarryTheirCaptions) {
    vcl::PageControl pages;
    // It lives on the stack and must be declared after the page control: it is then destroyed
    // first and has left its parent before the parent deletes its children.
    vcl::TabSheet first(&pages);
    auto* second = new vcl::TabSheet;
    second->setCaption(QStringLiteral("Proxy"));
    // The caption was set while the sheet had no page control, and the tab must still take it over
    // on joining.
    second->setPageControl(&pages);
    first.setCaption(QStringLiteral("General"));
    EXPECT_EQ(pages.pageCount(), 2);
    EXPECT_EQ(pages.tabText(0), QStringLiteral("General"));
    EXPECT_EQ(pages.tabText(1), QStringLiteral("Proxy"));
    EXPECT_EQ(second->pageIndex(), 1);
    pages.setActivePage(second);
    EXPECT_EQ(pages.activePage(), second);
    second->setTabVisible(false);
    EXPECT_FALSE(pages.isTabVisible(1));

    int changes = 0;
    pages.OnChange = [&](QObject*) { ++changes; };
    pages.setActivePage(&first);
    EXPECT_EQ(changes, 0); // only the user's switches raise OnChange
}

TEST(MenuItem, RadioItemsOfAGroupAreExclusive) {
    QMenu menu;
    vcl::MenuItem finnish(&menu), english(&menu), swedish(&menu), other(&menu);
    for (vcl::MenuItem* item : {&finnish, &english, &swedish})
        item->setRadioItem(1);
    // The item in group 2 is checked first and must stay checked while the choice in group 1 moves
    // from one item to another.
    other.setRadioItem(2);
    other.setChecked(true);
    int clicks = 0;
    swedish.OnClick = [&](QObject*) { ++clicks; };
    english.setChecked(true);
    swedish.trigger();
    EXPECT_TRUE(swedish.isChecked());
    EXPECT_FALSE(english.isChecked());
    EXPECT_FALSE(finnish.isChecked());
    EXPECT_TRUE(other.isChecked());
    EXPECT_EQ(clicks, 1);
}

TEST(Cursor, ScreenCursorAndBusyScope) {
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    {
        vcl::BusyCursor busy;
        EXPECT_EQ(vcl::screenCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(vcl::screenCursor(), Qt::ArrowCursor);
    vcl::setScreenCursor(Qt::WaitCursor);
    vcl::setScreenCursor(Qt::WaitCursor);
    // Qt stacks override cursors. Had the second identical call pushed another one, this single
    // reset would leave a wait cursor behind and the check below would find it.
    vcl::setScreenCursor(Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UpDown, ClicksMoveThePositionWithinItsBounds) {
    vcl::UpDown spin;
    spin.setRange(-1, 1);
    std::vector<bool> steps;
    spin.OnClick = [&](bool up) { steps.push_back(up); };
    // From 0 the first click goes to 1, the second stays there without an event, and the third
    // returns to 0.
    spin.click(true);
    spin.click(true); // at the bound: nothing
    spin.click(false);
    EXPECT_EQ(spin.position(), 0);
    EXPECT_EQ(steps, (std::vector<bool>{true, false}));
}

} // namespace
