/*
 * Drives the string grid through its own methods, through mouse events and through the table
 * widget inside it. Grid cells are addressed as column, then row, with row 0 as the header, while
 * the inner table takes row, then column, and counts data rows from 0: grid cell (1, 2) is table
 * item (1, 1). Most tests start from fill, which gives each row texts, two owned objects and a
 * check box, so that sorting, grouping and removal can be checked for everything a row carries.
 * The Tracked counter shows whether the grid frees those objects exactly when it should.
 */
#include "platform/vcl/StringGrid.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts live instances, so tests see when the grid frees what it owns.
struct Tracked {
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
    int value;
    // One counter for all tests of the process: the absolute numbers compared below hold only
    // because every grid is gone by the end of its test.
    static inline int alive = 0;
};

QStringList column(const vcl::StringGrid& grid, int col) {
    QStringList texts;
    // Starts at 1 to leave out the header row.
    for (int row = 1; row < grid.rowCount(); ++row)
        texts << grid.cell(col, row);
    return texts;
}

// A grid with one data row per text in column 1; each row owns a Tracked with its first index
// and column 0 holds a ticked check box on even indexes.
void fill(vcl::StringGrid& grid, const QStringList& texts) {
    grid.setColCount(3);
    // One row more than there are texts, for the header.
    grid.setRowCount(static_cast<int>(texts.size()) + 1);
    for (int i = 0; i < texts.size(); ++i) {
        grid.setCell(1, i + 1, texts[i]);
        // The index as text in column 2 tells where a row came from after it has moved.
        grid.setCell(2, i + 1, QString::number(i));
        grid.setRowObject(i + 1, std::make_unique<Tracked>(i));
        // Offset by 100 so that a cell's object cannot pass for the row's. With two objects a row,
        // a grid of n texts keeps 2n alive.
        grid.setObject(0, i + 1, std::make_unique<Tracked>(100 + i));
        grid.addCheckBox(0, i + 1, i % 2 == 0);
    }
}

TEST(StringGrid, HeaderRowAndSize) {
    vcl::StringGrid grid;
    grid.setColCount(2);
    EXPECT_EQ(grid.rowCount(), 2);
    // A grid keeps its header and at least one data row, so 0 is raised to 2.
    grid.setRowCount(0);
    EXPECT_EQ(grid.rowCount(), 2);
    grid.setCell(1, 0, QStringLiteral("Name"));
    EXPECT_EQ(grid.cell(1, 0), QStringLiteral("Name"));
    // The header row is not a row of the inner table but its horizontal header, which is why table
    // rows are one less than grid rows.
    EXPECT_EQ(grid.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    grid.addRow();
    grid.setCell(1, 2, QStringLiteral("x"));
    EXPECT_EQ(grid.rowCount(), 3);
    // Reading outside the grid is allowed and gives an empty text.
    EXPECT_EQ(grid.cell(5, 5), QString());
    grid.removeRow(1);
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral("x"));
    // The only data row left is emptied rather than removed, so the count stays at 2.
    grid.removeRow(1);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), QString());
}

TEST(StringGrid, CheckBoxesToggleOnlyWhereCellsMayBeEdited) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("a"), QStringLiteral("b")});
    grid.addCheckBox(0, 0, true); // the header row holds none
    EXPECT_FALSE(grid.hasCheckBox(0, 0));
    EXPECT_TRUE(grid.isChecked(0, 1));
    EXPECT_FALSE(grid.isChecked(0, 2));

    std::vector<std::tuple<int, int, bool>> clicks;
    grid.OnCheckBoxClick = [&](int col, int row, bool checked) { clicks.emplace_back(col, row, checked); };
    grid.clickCheckBox(0, 2); // editing is off
    EXPECT_FALSE(grid.isChecked(0, 2));
    grid.setEditing(true);
    // Editing must be on and this callback must agree before a click toggles a box.
    grid.OnCanEditCell = [](int col, int) { return col == 0; };
    grid.clickCheckBox(0, 2);
    EXPECT_TRUE(grid.isChecked(0, 2));
    grid.setChecked(0, 1, false); // by code: no event
    // Of the two refused or silent changes and the one accepted click, only the click is reported,
    // with the new state.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_tuple(0, 2, true));

    grid.removeCheckBox(0, 2);
    EXPECT_FALSE(grid.hasCheckBox(0, 2));
    // A cell without a check box reads as unchecked, though the box was ticked before its removal.
    EXPECT_FALSE(grid.isChecked(0, 2));
}

TEST(StringGrid, MouseClicksOnCheckBoxesAndButtons) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("a"), QStringLiteral("b")});
    grid.setEditing(true);
    // Centring the cell moves its check box as well, so the click below lands only if checkBoxRect
    // follows the alignment.
    grid.setCellAlignment(0, 1, Qt::AlignCenter);
    grid.addButton(1, 2, 50, 18, QStringLiteral("Select..."), Qt::AlignRight);
    std::vector<std::pair<int, int>> pressed;
    grid.OnButtonClick = [&](int col, int row) { pressed.emplace_back(col, row); };
    grid.resize(400, 200);
    grid.show();
    // The rectangles below depend on the layout, which is settled only once the window is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, grid.checkBoxRect(0, 1).center());
    // Row 1 comes from index 0 and began ticked, so one click clears it.
    EXPECT_FALSE(grid.isChecked(0, 1));
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, grid.buttonRect(1, 2).center());
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], std::make_pair(1, 2));
    EXPECT_EQ(grid.buttonCaption(1, 2), QStringLiteral("Select..."));
    // With right edges compared as less than right + 1, the button may touch the cell's edge but
    // not pass it.
    EXPECT_LT(grid.buttonRect(1, 2).right(),
              grid.table()->visualItemRect(grid.table()->item(1, 1)).right() + 1);
}

// A quick second click on a cell button reaches the grid as a double click, whose release the
// view keeps to itself; each of the two clicks counts, as when a row's menu is opened again.
TEST(StringGrid, BothClicksOfAQuickPairOnACellButtonCount) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("a"), QStringLiteral("b")});
    grid.addButton(1, 2, 50, 18, QStringLiteral("Select..."), Qt::AlignRight);
    int clicks = 0;
    grid.OnButtonClick = [&](int, int) { ++clicks; };
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QWidget* viewport = grid.table()->viewport();
    const QPointF onButton = grid.buttonRect(1, 2).center();
    // Table item (1, 2) is the cell in the next column of the same row, which has no button.
    const QPointF beside = grid.table()->visualItemRect(grid.table()->item(1, 2)).center();

    // What a widget receives from the window system for a double click.
    const auto pair = [&](QPointF at) {
        // The second press arrives as a double click in place of a press, so a grid that counted
        // only presses followed by releases would report one click instead of two.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            // The buttons held are those after the event, so a release names the left button as
            // its cause but holds none.
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
    };
    pair(onButton);
    EXPECT_EQ(clicks, 2);
    pair(beside);
    EXPECT_EQ(clicks, 2) << "beside the button";
}

TEST(StringGrid, SortsByEachStyle) {
    vcl::StringGrid probe;
    // The date-times are written in the grid's own format, as sorting has to read them back from
    // the cell texts.
    const QString format = probe.dateTimeFormat();
    const auto stamp = [&](int y, int m, int d) {
        return QDateTime(QDate(y, m, d), QTime(10, 5, 3)).toString(format);
    };
    // Plain text order puts capitals before small letters. Numbers compare by value, so 9 comes
    // before 10, a comma or a point may mark the decimals, and a text that is no number comes
    // first, as an empty date-time does.
    struct Case {
        const char* name;
        vcl::SortStyle style;
        Qt::SortOrder order;
        QStringList texts;
        QStringList sorted;
    } cases[] = {
        {"text",
         vcl::SortStyle::AlphaNumeric,
         Qt::AscendingOrder,
         {"beta", "Alpha", "alpha", "Beta"},
         {"Alpha", "Beta", "alpha", "beta"}},
        {"text ignoring case",
         vcl::SortStyle::AlphaNumericNoCase,
         Qt::AscendingOrder,
         {"beta", "Alpha", "gamma", "alpha"},
         {"Alpha", "alpha", "beta", "gamma"}},
        {"numbers",
         vcl::SortStyle::Numeric,
         Qt::AscendingOrder,
         {"10", "9", "x", "1,5", "-2"},
         {"x", "-2", "1,5", "9", "10"}},
        {"numbers descending",
         vcl::SortStyle::Numeric,
         Qt::DescendingOrder,
         {"10", "9", "1.5"},
         {"10", "9", "1.5"}},
        {"date-times",
         vcl::SortStyle::DateTime,
         Qt::AscendingOrder,
         {stamp(2024, 1, 2), stamp(2023, 12, 31), "", stamp(2023, 2, 1)},
         {"", stamp(2023, 2, 1), stamp(2023, 12, 31), stamp(2024, 1, 2)}},
    };
    for (const auto& c : cases) {
        vcl::StringGrid grid;
        fill(grid, c.texts);
        grid.setSortStyle(1, c.style);
        grid.sortByColumn(1, c.order);
        EXPECT_EQ(column(grid, 1), c.sorted) << c.name;
        // Everything of a row moves with it.
        for (int row = 1; row < grid.rowCount(); ++row) {
            // The row's original index, from which fill derived its objects and its tick: the row
            // from index 2 must still own 2 and 102 and be ticked.
            const int first = grid.cell(2, row).toInt();
            ASSERT_NE(grid.rowObject<Tracked>(row), nullptr) << c.name;
            EXPECT_EQ(grid.rowObject<Tracked>(row)->value, first) << c.name;
            EXPECT_EQ(grid.object<Tracked>(0, row)->value, 100 + first) << c.name;
            EXPECT_EQ(grid.isChecked(0, row), first % 2 == 0) << c.name;
        }
    }
    // The grid of each case was destroyed at the end of its pass, so nothing may be left.
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(StringGrid, GroupsByAColumnAndUngroups) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("Bea"), QStringLiteral("Ann"), QStringLiteral("Bea"), QStringLiteral("Cid")});
    // Replaces the 0 of the first "Bea", so that descending order within that group is 9, then 2.
    grid.setCell(2, 1, QStringLiteral("9"));
    grid.setSortStyle(2, vcl::SortStyle::Numeric);
    grid.group(1);
    EXPECT_TRUE(grid.isGrouped());
    EXPECT_EQ(grid.groupColumn(), 1);
    EXPECT_TRUE(grid.table()->isColumnHidden(1));
    // Each distinct name gets a row of its own, with the name in column 0, above its data rows:
    // four data rows and three names make seven.
    EXPECT_EQ(column(grid, 0), (QStringList{"Ann", "", "Bea", "", "", "Cid", ""}));
    // Indexed from 0 while grid rows start at 1, hence the row - 1 below.
    const std::vector<bool> groupRows{true, false, true, false, false, true, false};
    for (int row = 1; row < grid.rowCount(); ++row)
        EXPECT_EQ(grid.isGroupRow(row), groupRows[row - 1]) << row;

    // Sorting keeps each group together.
    grid.sortByColumn(2, Qt::DescendingOrder);
    // The descending order applies inside each group; the groups themselves stay in the order Ann,
    // Bea, Cid.
    EXPECT_EQ(column(grid, 2), (QStringList{"", "1", "", "9", "2", "", "3"}));

    grid.ungroup();
    EXPECT_FALSE(grid.isGrouped());
    EXPECT_FALSE(grid.table()->isColumnHidden(1));
    // The group rows go and the names return to their column, but the rows keep the order grouping
    // gave them instead of their first one.
    EXPECT_EQ(column(grid, 1), (QStringList{"Ann", "Bea", "Bea", "Cid"}));
    EXPECT_EQ(grid.rowObject<Tracked>(2)->value, 0);
    // Four rows with two objects each: grouping and ungrouping neither freed an object nor lost
    // one.
    EXPECT_EQ(Tracked::alive, 8);
}

TEST(StringGrid, OwnsItsObjects) {
    {
        vcl::StringGrid grid;
        fill(grid, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        EXPECT_EQ(Tracked::alive, 6);
        EXPECT_EQ(grid.object<int>(0, 1), nullptr); // read back only as the stored type
        grid.deleteObject(0, 1);
        grid.deleteRowObject(1);
        EXPECT_FALSE(grid.hasObject(0, 1));
        // One object of the cell and one of the row are gone: 6 - 2.
        EXPECT_EQ(Tracked::alive, 4);
        grid.setObject(0, 2, std::make_unique<Tracked>(7)); // replaces and frees the old one
        EXPECT_EQ(Tracked::alive, 4);
        grid.removeRow(3);
        // Removing a row frees both the row's object and its cell's, which leaves the two of row
        // 2.
        EXPECT_EQ(Tracked::alive, 2);
    }
    // The last two are freed by the grid's destructor at the end of the block.
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(StringGrid, LookOfCellsMovesWithSorting) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("b"), QStringLiteral("a")});
    grid.setCellColor(1, 1, Qt::red);
    grid.setCellFontColor(1, 1, Qt::white);
    // Changed from the cell's current font, so that only the weight differs.
    QFont bold = grid.cellFont(1, 1);
    bold.setBold(true);
    grid.setCellFont(1, 1, bold);
    grid.setCellAlignment(1, 1, Qt::AlignCenter);
    // Sorting puts "a" first, so the styled "b" moves from row 1 to row 2.
    grid.sortByColumn(1);
    EXPECT_EQ(grid.cellColor(1, 2), QColor(Qt::red));
    EXPECT_EQ(grid.cellFontColor(1, 2), QColor(Qt::white));
    EXPECT_TRUE(grid.cellFont(1, 2).bold());
    EXPECT_EQ(grid.cellAlignment(1, 2), Qt::AlignCenter);
    // Row 1 now holds "a", which was given no colour; an invalid colour stands for none.
    EXPECT_FALSE(grid.cellColor(1, 1).isValid());
}

TEST(StringGrid, SelectionFollowsSortedRows) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    grid.setRowSelect(true);
    // The table's row 0 is the grid's row 1, as the next check shows.
    grid.table()->selectRow(0); // "c"
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{1});
    grid.sortByColumn(1);
    // The order becomes a, b, c, so the selected "c" is now in row 3; a selection kept by position
    // would still say 1.
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{3});
    grid.unselectRows();
    EXPECT_TRUE(grid.selectedRows().empty());
}

TEST(StringGrid, AutoSizeFitsTextButtonsAndPadding) {
    vcl::StringGrid grid;
    grid.setColCount(2);
    grid.setCell(0, 0, QStringLiteral("A rather long header"));
    grid.setCell(0, 1, QStringLiteral("short"));
    grid.setCell(1, 1, QStringLiteral("x"));
    grid.addButton(1, 1, 50, 18, QStringLiteral("Select"));
    // The checks use bounds rather than exact widths, since fonts and styles differ between
    // systems.
    const QFontMetrics metrics(grid.table()->font());
    grid.autoSizeColumns(false, 4);
    // With the header left out, the column fits "short" and stays narrower than its caption.
    const int withoutHeader = grid.colWidth(0);
    EXPECT_GE(withoutHeader, metrics.horizontalAdvance(QStringLiteral("short")) + 4);
    EXPECT_LT(withoutHeader, metrics.horizontalAdvance(QStringLiteral("A rather long header")));
    // A button takes its width beside the text, so both are added to the padding.
    EXPECT_GE(grid.colWidth(1), 50 + metrics.horizontalAdvance(QStringLiteral("x")) + 4);
    grid.autoSizeColumns(true, 4);
    const int withHeader = grid.colWidth(0);
    EXPECT_GE(withHeader, metrics.horizontalAdvance(QStringLiteral("A rather long header")) + 4);
    // A sortable grid leaves room for the sort mark beside every caption.
    grid.setSortOnHeaderClick(true);
    grid.autoSizeColumns(true, 4);
    // Measured against the width with the header included, so the only addition is the sort mark,
    // whose size the style decides.
    EXPECT_GE(grid.colWidth(0), withHeader + grid.table()->style()->pixelMetric(QStyle::PM_HeaderMarkSize,
                                                                                nullptr, grid.table()));
}

TEST(StringGrid, DateTimeEditorWritesTheCellAndReports) {
    vcl::StringGrid grid;
    fill(grid, {QStringLiteral("a")});
    grid.setEditing(true);
    // Asked for each cell: column 1 gets the date-time editor, any other column none.
    grid.OnGetEditorType = [](int col, int) {
        return col == 1 ? vcl::CellEditor::DateTime : vcl::CellEditor::None;
    };
    QDateTime reported;
    grid.OnDateTimeChange = [&](int col, int row, const QDateTime& value) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        reported = value;
    };
    // Table item (0, 1) is grid cell (1, 1), the one the callback must report.
    QTableWidgetItem* cell = grid.table()->item(0, 1);
    grid.table()->openPersistentEditor(cell);
    // A persistent editor is found as the cell's index widget, which avoids having to start an
    // edit with mouse or keys.
    auto* editor = qobject_cast<QDateTimeEdit*>(grid.table()->indexWidget(grid.table()->indexFromItem(cell)));
    ASSERT_NE(editor, nullptr);
    // Whole seconds only, because the value goes through the cell's text and must come back equal.
    const QDateTime value(QDate(2024, 3, 9), QTime(8, 7, 6));
    editor->setDateTime(value);
    // Calls the delegate's commit step directly, as the view does when the user finishes editing;
    // it writes the text into the cell and raises the event.
    grid.table()->itemDelegate()->setModelData(editor, grid.table()->model(),
                                               grid.table()->indexFromItem(cell));
    EXPECT_EQ(reported, value);
    EXPECT_EQ(grid.readDateTime(grid.cell(1, 1)), value);

    grid.table()->closePersistentEditor(cell);
    grid.table()->openPersistentEditor(grid.table()->item(0, 2)); // column 2: no editor
    // Opening an editor where the type is None must create no widget at all.
    EXPECT_EQ(grid.table()->indexWidget(grid.table()->model()->index(0, 2)), nullptr);
}

} // namespace
