#pragma once

#include "platform/vcl/CellObject.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

namespace vcl {

enum class SortStyle { AlphaNumeric, AlphaNumericNoCase, Numeric, DateTime };
enum class CellEditor { None, Text, CheckBox, Button, DateTime };

// The list windows' grid over a QTableWidget. Cells are addressed (column, row); row 0 is the
// header row (its texts are the column headers) and data rows count from 1, so rowCount()
// includes the header and is at least 2. A data cell holds a text and optionally a check box, a
// push button, an owned object, colours, a font and an alignment; each row may own an object
// too. Everything a cell holds moves with it when rows are sorted or grouped.
class StringGrid : public QWidget {
    Q_OBJECT

public:
    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    QTableWidget* table() const { return table_; }

    // Size
    int colCount() const;
    void setColCount(int count);
    int rowCount() const;
    void setRowCount(int count);
    void addRow();
    void insertRow(int row);
    void removeRow(int row);
    void setColWidth(int col, int width);
    int colWidth(int col) const;
    void setDefaultRowHeight(int height);

    // Update bracket: no repaint until the outermost endUpdate().
    void beginUpdate();
    void endUpdate();

    // Text
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    // Check boxes (data rows only)
    void addCheckBox(int col, int row, bool checked);
    void removeCheckBox(int col, int row);
    bool hasCheckBox(int col, int row) const;
    bool isChecked(int col, int row) const;
    void setChecked(int col, int row, bool checked);
    // What a user's click on the box does: toggles it (when the cell may be edited) and runs
    // OnCheckBoxClick.
    void clickCheckBox(int col, int row);

    // Push buttons drawn in cells, before the text (Qt::AlignLeft) or after it (Qt::AlignRight),
    // centred vertically.
    void addButton(int col, int row, int width, int height, const QString& caption,
                   Qt::Alignment alignment = Qt::AlignLeft);
    void removeButton(int col, int row);
    bool hasButton(int col, int row) const;
    QString buttonCaption(int col, int row) const;
    // What a user's click on the button does: runs OnButtonClick.
    void clickButton(int col, int row);
    // Viewport geometry of a cell's check box or button, for hit tests.
    QRect checkBoxRect(int col, int row) const;
    QRect buttonRect(int col, int row) const;

    // Owned objects of cells and rows
    template <class T> void setObject(int col, int row, std::unique_ptr<T> object) {
        setCellObject(col, row, CellObject::make(std::move(object)));
    }
    template <class T> T* object(int col, int row) const { return cellObject(col, row).as<T>(); }
    bool hasObject(int col, int row) const { return !cellObject(col, row).empty(); }
    void deleteObject(int col, int row) { setCellObject(col, row, CellObject()); }
    template <class T> void setRowObject(int row, std::unique_ptr<T> object) {
        setRowCellObject(row, CellObject::make(std::move(object)));
    }
    template <class T> T* rowObject(int row) const { return rowCellObject(row).as<T>(); }
    void deleteRowObject(int row) { setRowCellObject(row, CellObject()); }

    // Look
    void setCellColor(int col, int row, const QColor& color);
    QColor cellColor(int col, int row) const;
    void setCellFontColor(int col, int row, const QColor& color);
    QColor cellFontColor(int col, int row) const;
    void setCellFont(int col, int row, const QFont& font);
    QFont cellFont(int col, int row) const;
    void setCellAlignment(int col, int row, Qt::Alignment alignment);
    Qt::Alignment cellAlignment(int col, int row) const;
    // Widths to fit the contents (check boxes and buttons included) plus padding.
    void autoSizeColumns(bool includeHeader, int padding);
    // Widens (never narrows) the columns to fit the contents of data rows [firstRow, endRow) plus
    // padding: a grid filled in parts fits each part as it comes.
    void widenColumnsToFit(int firstRow, int endRow, int padding);
    // Widens (never narrows) the columns until every header title, with room for the sort mark,
    // and every cell shows whole: designed widths are the smallest.
    void widenColumnsToTexts();
    // Widens (never narrows) the columns until every header title shows whole.
    void fitColumnsToTitles();

    // Sorting: by the column's style; texts that do not read as a number or date-time sort
    // first. Within a grouped grid each group is sorted on its own.
    void setSortStyle(int col, SortStyle style);
    SortStyle sortStyle(int col) const;
    void sortByColumn(int col, Qt::SortOrder order = Qt::AscendingOrder);
    // A click on a header sorts by that column (again: the other way round), with an indicator.
    void setSortOnHeaderClick(bool enabled);
    // How date-time texts read (sorting, the date-time editor) and are written (the editor).
    void setDateTimeFormat(const QString& format);
    QString dateTimeFormat() const { return dateTimeFormat_; }
    std::optional<QDateTime> readDateTime(const QString& text) const;

    // Grouping: rows sorted by the column's text, one bold group row spanning the grid above
    // each run of equal texts, the grouped column hidden. Column indexes do not change.
    void group(int col);
    void ungroup();
    bool isGrouped() const { return groupColumn_ >= 0; }
    int groupColumn() const { return groupColumn_; }
    bool isGroupRow(int row) const;

    // Selection and current row
    void setRowSelect(bool wholeRows);
    int row() const;
    void setRow(int row);
    std::vector<int> selectedRows() const;
    void unselectRows();

    // Editing: a data cell may be edited when editing is on and OnCanEditCell (if set) allows
    // it; its editor is OnGetEditorType's (default: check box, button or text by the cell).
    void setEditing(bool enabled);
    bool editing() const { return editing_; }
    bool canEditCell(int col, int row) const;
    CellEditor editorType(int col, int row) const;

    std::function<bool(int col, int row)> OnCanEditCell;
    std::function<CellEditor(int col, int row)> OnGetEditorType;
    std::function<void(int col, int row)> OnButtonClick;
    std::function<void(int col, int row, bool checked)> OnCheckBoxClick;
    std::function<void(int col, int row, const QDateTime& value)> OnDateTimeChange;

private:
    friend class GridDelegate;

    QTableWidgetItem* item(int col, int row) const;
    void fillRowItems(int tableRow);
    void setCellObject(int col, int row, CellObject object);
    CellObject cellObject(int col, int row) const;
    void setRowCellObject(int row, CellObject object);
    CellObject rowCellObject(int row) const;
    void sortRange(int firstTableRow, int endTableRow, int col, Qt::SortOrder order);
    bool lessThan(int col, const QString& left, const QString& right) const;
    // The widest content of a column's data rows [firstRow, endRow).
    void fitColumnToTitle(int col);
    int contentWidth(int col, int firstRow, int endRow) const;

    QTableWidget* table_;
    std::vector<SortStyle> sortStyles_;
    int groupColumn_ = -1;
    int updateDepth_ = 0;
    bool editing_ = false;
    bool sortOnHeaderClick_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString dateTimeFormat_;
};

} // namespace vcl
