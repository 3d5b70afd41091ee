/*
 * Wraps a QTableWidget as a grid addressed by column and row, where row 0 is the header and data
 * row n is table row n - 1. A cell's check box, button and attached object live in data roles of
 * its table item, so they move with the item when rows are sorted. The delegate reads those roles
 * to paint and place the parts, and hands clicks to the grid's click methods, which run the
 * handlers. Cell access goes through item(), which relies on fillRowItems() having filled the data
 * cells whenever rows or columns are added.
 */
#include "platform/vcl/StringGrid.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/ProgramEnd.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <set>

namespace vcl {

// Describes a cell's button; it is stored by value in the item's ButtonRole, and a cell without a
// valid value there has no button.
struct CellButton {
    QString caption;
    int width = 0;
    int height = 0;
    // True places the button at the right edge of the cell; any alignment without the right flag
    // places it at the left.
    bool right = false;
};

} // namespace vcl

// Lets a QVariant carry a CellButton. The macro has to stand at global scope and before the first
// use of the type in a QVariant, which is why the namespace is closed and reopened around it.
Q_DECLARE_METATYPE(vcl::CellButton)

namespace vcl {
namespace {

// Item data roles start above Qt::UserRole so that they can't collide with Qt's own. RowObjectRole
// and GroupRole describe a whole row and are kept on its item in column 0.
enum Role : int {
    CheckRole = Qt::UserRole + 1,
    ButtonRole,
    ObjectRole,
    RowObjectRole,
    GroupRole,
};

// Painting and contentWidth() share these distances; a change made in only one of the two would
// leave measured columns too narrow or too wide for what is drawn.
constexpr int textMargin = 3;
constexpr int partSpacing = 4;

std::optional<CellButton> buttonOf(const QModelIndex& index) {
    const QVariant value = index.data(ButtonRole);
    if (!value.isValid())
        return std::nullopt;
    return value.value<CellButton>();
}

// A box beside text stands at the left; only in a cell without text does it follow the alignment.
// For a cell from 0 to 99 and an indicator 13 wide, left gives 3, centred (100 - 13) / 2 = 43, and
// right 99 - 3 - 13 + 1 = 84, which leaves the same 3 pixels free at the right.
QRect checkGeometry(const QRect& cell, bool hasText, Qt::Alignment alignment, const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    int left = cell.left() + textMargin;
    if (!hasText && (alignment & Qt::AlignHCenter))
        left = cell.left() + (cell.width() - width) / 2;
    else if (!hasText && (alignment & Qt::AlignRight))
        left = cell.right() - textMargin - width + 1;
    return QRect(left, cell.top() + (cell.height() - height) / 2, width, height);
}

// The button shrinks to fit a small cell and is centred vertically. In a cell from 0 to 99 a
// button 20 wide covers 2 to 21 at the left or 78 to 97 at the right, so both sides leave 2 pixels
// free.
QRect buttonGeometry(const QRect& cell, const CellButton& button) {
    const int width = std::min(button.width, cell.width() - 2);
    const int height = std::min(button.height, cell.height() - 2);
    const int left = button.right ? cell.right() - 1 - width : cell.left() + 2;
    return QRect(left, cell.top() + (cell.height() - height) / 2, width, height);
}

} // namespace

// Draws check boxes and buttons inside cells and turns clicks on them into the grid's events.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Painting, hit testing and StringGrid::checkBoxRect() all take the box from here, so the area
    // that reacts to a click is the one that is drawn.
    QRect checkRect(const QRect& cell, const QModelIndex& index) const {
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        return checkGeometry(cell, !index.data(Qt::DisplayRole).toString().isEmpty(), alignment,
                             grid_->table());
    }

    // The part of the cell left for text once the check box and button have taken theirs. In a
    // cell starting at 0, a 13 pixel check box covers 3 to 15 and the text starts at 15 + 1 + 4 =
    // 20. A left button can only push that start further right, hence the maximum.
    QRect textRect(const QRect& cell, const QModelIndex& index) const {
        QRect area = cell.adjusted(textMargin, 0, -textMargin, 0);
        if (index.data(CheckRole).isValid())
            area.setLeft(checkRect(cell, index).right() + 1 + partSpacing);
        if (const auto button = buttonOf(index)) {
            const QRect box = buttonGeometry(cell, *button);
            if (button->right)
                area.setRight(box.left() - partSpacing);
            else
                area.setLeft(std::max(area.left(), box.right() + 1 + partSpacing));
        }
        return area;
    }

    // Lets the style draw the background, selection and focus with the text and Qt's own check
    // mark removed, then draws the parts and the text itself. Left in, the text would be drawn a
    // second time, underneath the check box or button.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = grid_->table();
        QStyle* style = widget->style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        if (index.data(CheckRole).isValid()) {
            QStyleOptionViewItem box(item);
            box.rect = checkRect(option.rect, index);
            // The copied state may already carry one of these flags, so both are cleared before
            // the right one is set.
            box.state &= ~(QStyle::State_On | QStyle::State_Off);
            box.state |= index.data(CheckRole).toBool() ? QStyle::State_On : QStyle::State_Off;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
        }
        if (const auto button = buttonOf(index)) {
            QStyleOptionButton face;
            face.initFrom(widget);
            face.rect = buttonGeometry(option.rect, *button);
            face.text = button->caption;
            // The face is drawn enabled whether or not the cell can be edited, since button clicks
            // don't depend on editing.
            face.state =
                QStyle::State_Enabled |
                (pressed_ == QPersistentModelIndex(index) ? QStyle::State_Sunken : QStyle::State_Raised);
            style->drawControl(QStyle::CE_PushButton, &face, painter, widget);
        }
        if (!text.isEmpty()) {
            const QRect area = textRect(option.rect, index);
            const bool selected = item.state & QStyle::State_Selected;
            painter->save();
            painter->setFont(item.font);
            // A font colour set on the cell arrives here through initStyleOption(), which puts it
            // into the palette's Text role. A selected cell ignores it and uses the highlight
            // colour.
            painter->setPen(
                item.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
            const QString shown = QFontMetrics(item.font).elidedText(text, Qt::ElideRight, area.width());
            painter->drawText(area, int(item.displayAlignment), shown);
            painter->restore();
        }
    }

    // Turns mouse and key events into grid clicks. Returning true marks the event as handled, so
    // the view doesn't go on to open an editor for a click on a button or check box. Other events
    // fall through to the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const int col = index.column();
        // The model counts data rows from 0, the grid from 1. Both numbers are taken now, because
        // a handler run below may change the rows and make the index stale.
        const int row = index.row() + 1;
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return QStyledItemDelegate::editorEvent(event, model, option, index);
            const QPoint at = mouse->position().toPoint();
            if (const auto button = buttonOf(index);
                button && buttonGeometry(option.rect, *button).contains(at)) {
                if (type == QEvent::MouseButtonPress) {
                    // Only remembered here; the click follows if the button is released over the
                    // same cell's button.
                    pressed_ = index;
                } else if (type == QEvent::MouseButtonDblClick ||
                           (type == QEvent::MouseButtonRelease && pressed_ == QPersistentModelIndex(index))) {
                    // The second press of a quick pair comes as a double click, and the view
                    // keeps its release from the cell: it counts as a whole click.
                    pressed_ = QPersistentModelIndex();
                    // The pressed mark is already gone when the handler runs, so a repaint during
                    // the handler shows the button raised. After the call only the view is used,
                    // not the index.
                    grid_->clickButton(col, row);
                }
                grid_->table()->viewport()->update();
                return true;
            }
            // A release in a cell but off its button cancels the press.
            if (type == QEvent::MouseButtonRelease)
                pressed_ = QPersistentModelIndex();
            // The press and the double click are swallowed without effect, and the release toggles
            // the box. clickCheckBox() decides whether the cell may change.
            if (index.data(CheckRole).isValid() && checkRect(option.rect, index).contains(at)) {
                if (type == QEvent::MouseButtonRelease)
                    grid_->clickCheckBox(col, row);
                return true;
            }
        }
        // Space toggles the box of the cell that receives the key, under the same editing rule as
        // the mouse.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
            index.data(CheckRole).isValid()) {
            grid_->clickCheckBox(col, row);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // A null editor tells the view not to edit. That is the answer for cells that can't be edited
    // and for check box and button cells, which are worked by clicks in editorEvent().
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const int col = index.column();
        const int row = index.row() + 1;
        if (!grid_->canEditCell(col, row))
            return nullptr;
        switch (grid_->editorType(col, row)) {
        case CellEditor::Text:
            return QStyledItemDelegate::createEditor(parent, option, index);
        case CellEditor::DateTime: {
            auto* editor = new QDateTimeEdit(parent);
            editor->setDisplayFormat(grid_->dateTimeFormat());
            editor->setCalendarPopup(true);
            return editor;
        }
        default:
            return nullptr;
        }
    }

    // A cell whose text is empty or can't be read as a date starts the editor at the current date
    // and time.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* dateTime = qobject_cast<QDateTimeEdit*>(editor)) {
            const auto value = grid_->readDateTime(index.data().toString());
            dateTime->setDateTime(value ? *value : QDateTime::currentDateTime());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // The text is written in the grid's own format, the first one readDateTime() tries when the
    // cell is edited again or sorted.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* dateTime = qobject_cast<QDateTimeEdit*>(editor);
        if (!dateTime) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QDateTime value = dateTime->dateTime();
        model->setData(index, value.toString(grid_->dateTimeFormat()));
        // Runs after the cell holds the new text, so a handler that reads the grid sees the new
        // value.
        if (grid_->OnDateTimeChange)
            runGuarded([&] { grid_->OnDateTimeChange(index.column(), index.row() + 1, value); });
    }

    // The base hint knows nothing of the grid's check boxes and buttons. Their room is added here,
    // since the view's column measure used in widenColumnsToTexts() is built from these hints.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(size.width() + (index.data(CheckRole).isValid() ? 20 : 0) +
                      (buttonOf(index) ? buttonOf(index)->width + partSpacing : 0));
        return size;
    }

private:
    StringGrid* grid_;
    // Cell whose button is held down, invalid when none is. A persistent index follows its cell if
    // rows are inserted or removed before the release.
    QPersistentModelIndex pressed_;
};

// Starts with five columns, the header and one data row, with editing off. The delegate set here
// is the one checkBoxRect() casts to, so it must not be replaced by another type.
StringGrid::StringGrid(QWidget* parent) : QWidget(parent), table_(new QTableWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setItemDelegate(new GridDelegate(this));
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    dateTimeFormat_ = QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss");
    setColCount(5);
    setRowCount(2);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (!sortOnHeaderClick_)
            return;
        // A click on the column sorted ascending turns it to descending; any other click, also on
        // a different column, starts with ascending.
        const auto order = (col == sortColumn_ && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder;
        sortByColumn(col, order);
    });
}

StringGrid::~StringGrid() = default;

int StringGrid::colCount() const {
    return table_->columnCount();
}

// At least one column stays. New columns get a header item, because setCell() writes only to items
// that exist, and each row is then filled up with the missing cell items.
void StringGrid::setColCount(int count) {
    const int old = colCount();
    table_->setColumnCount(std::max(count, 1));
    // Keeps one style per column, so sortStyle() can index the list after checking against
    // colCount().
    sortStyles_.resize(colCount(), SortStyle::AlphaNumeric);
    for (int col = old; col < colCount(); ++col)
        table_->setHorizontalHeaderItem(col, new QTableWidgetItem());
    for (int tableRow = 0; tableRow < table_->rowCount(); ++tableRow)
        fillRowItems(tableRow);
}

int StringGrid::rowCount() const {
    return table_->rowCount() + 1;
}

// The count includes the header, so 2 is the least and leaves one data row: setRowCount(0) gives
// max(0, 2) - 1 = 1 table row.
void StringGrid::setRowCount(int count) {
    const int old = table_->rowCount();
    table_->setRowCount(std::max(count, 2) - 1);
    for (int tableRow = old; tableRow < table_->rowCount(); ++tableRow)
        fillRowItems(tableRow);
}

void StringGrid::addRow() {
    setRowCount(rowCount() + 1);
}

// Rows outside the range are moved to its ends: 0 or less inserts before the first data row,
// rowCount() or more appends after the last.
void StringGrid::insertRow(int row) {
    const int tableRow = std::clamp(row, 1, rowCount()) - 1;
    table_->insertRow(tableRow);
    fillRowItems(tableRow);
}

// The header and rows that don't exist are ignored. Removing the last data row puts an empty one
// in its place, as the grid keeps at least one.
void StringGrid::removeRow(int row) {
    if (row < 1 || row >= rowCount())
        return;
    table_->removeRow(row - 1);
    if (table_->rowCount() == 0)
        setRowCount(2);
}

// Gives each empty place in the row an item and leaves existing ones alone, so it can be called
// again at any time. Code such as group() uses the items without a null check and depends on this.
void StringGrid::fillRowItems(int tableRow) {
    for (int col = 0; col < colCount(); ++col) {
        if (table_->item(tableRow, col))
            continue;
        auto* created = new QTableWidgetItem();
        created->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table_->setItem(tableRow, col, created);
    }
}

// The width asked for gives way to the title: a titled column ends up wider if its header needs
// more, except at width 0, which is left as it is.
void StringGrid::setColWidth(int col, int width) {
    table_->setColumnWidth(col, width);
    fitColumnToTitle(col);
}

void StringGrid::fitColumnsToTitles() {
    for (int col = 0; col < colCount(); ++col)
        fitColumnToTitle(col);
}

// A visible column is never narrower than its header title with room for the sort mark.
void StringGrid::fitColumnToTitle(int col) {
    // Hidden and zero-width columns must stay out of sight, and a column without a title has
    // nothing to fit.
    if (col < 0 || col >= colCount() || table_->isColumnHidden(col) || table_->columnWidth(col) == 0 ||
        cell(col, 0).isEmpty())
        return;
    const int title = table_->horizontalHeader()->sectionSizeHint(col);
    if (title > table_->columnWidth(col))
        table_->setColumnWidth(col, title);
}

int StringGrid::colWidth(int col) const {
    return table_->columnWidth(col);
}

void StringGrid::setDefaultRowHeight(int height) {
    // The header won't allow sections below its minimum, so that is lowered first: a height of 20
    // sets it to 8, a height of 5 to 5.
    table_->verticalHeader()->setMinimumSectionSize(std::min(height, 8));
    table_->verticalHeader()->setDefaultSectionSize(height);
}

// Calls may be nested. Only the outermost pair switches painting off and on, so each beginUpdate()
// needs its endUpdate().
void StringGrid::beginUpdate() {
    if (updateDepth_++ == 0)
        table_->setUpdatesEnabled(false);
}

void StringGrid::endUpdate() {
    // A call without a matching beginUpdate() is ignored instead of driving the depth below zero.
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        table_->setUpdatesEnabled(true);
}

// Maps grid coordinates to the table's items, header included. It answers null outside the grid,
// which lets the setters ignore bad coordinates and the getters return defaults.
QTableWidgetItem* StringGrid::item(int col, int row) const {
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return nullptr;
    return row == 0 ? table_->horizontalHeaderItem(col) : table_->item(row - 1, col);
}

QString StringGrid::cell(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem ? cellItem->text() : QString();
}

// A new title may need more room than the column has, so header texts widen it at once.
void StringGrid::setCell(int col, int row, const QString& text) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setText(text);
    if (row == 0)
        fitColumnToTitle(col);
}

// The value being present at all is what makes a check box: false means an unchecked box, an
// invalid value means none. Header cells don't get one.
void StringGrid::addCheckBox(int col, int row, bool checked) {
    if (row >= 1)
        if (QTableWidgetItem* cellItem = item(col, row))
            cellItem->setData(CheckRole, checked);
}

void StringGrid::removeCheckBox(int col, int row) {
    if (row >= 1)
        if (QTableWidgetItem* cellItem = item(col, row))
            cellItem->setData(CheckRole, QVariant());
}

bool StringGrid::hasCheckBox(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return row >= 1 && cellItem && cellItem->data(CheckRole).isValid();
}

bool StringGrid::isChecked(int col, int row) const {
    return hasCheckBox(col, row) && item(col, row)->data(CheckRole).toBool();
}

void StringGrid::setChecked(int col, int row, bool checked) {
    if (hasCheckBox(col, row))
        item(col, row)->setData(CheckRole, checked);
}

// The user's way to toggle, by mouse or space. It needs an editable cell and runs OnCheckBoxClick
// after the new state is stored, whereas setChecked() from code needs no permission and reports
// nothing.
void StringGrid::clickCheckBox(int col, int row) {
    if (!hasCheckBox(col, row) || !canEditCell(col, row))
        return;
    const bool checked = !isChecked(col, row);
    setChecked(col, row, checked);
    if (OnCheckBoxClick)
        runGuarded([&] { OnCheckBoxClick(col, row, checked); });
}

// Calling it for a cell that has a button replaces that button. Only the right flag of the
// alignment is kept.
void StringGrid::addButton(int col, int row, int width, int height, const QString& caption,
                           Qt::Alignment alignment) {
    if (row < 1)
        return;
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setData(ButtonRole, QVariant::fromValue(CellButton{caption, width, height,
                                                                     bool(alignment & Qt::AlignRight)}));
}

void StringGrid::removeButton(int col, int row) {
    if (row >= 1)
        if (QTableWidgetItem* cellItem = item(col, row))
            cellItem->setData(ButtonRole, QVariant());
}

bool StringGrid::hasButton(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return row >= 1 && cellItem && cellItem->data(ButtonRole).isValid();
}

QString StringGrid::buttonCaption(int col, int row) const {
    return hasButton(col, row) ? item(col, row)->data(ButtonRole).value<CellButton>().caption : QString();
}

// Unlike a check box, a button also works while editing is off. Once programEndRequested() answers
// true, clicks no longer reach the handler.
void StringGrid::clickButton(int col, int row) {
    if (hasButton(col, row) && OnButtonClick && !programEndRequested())
        runGuarded([&] { OnButtonClick(col, row); });
}

// In the coordinates of the table's viewport, and empty when the cell has no check box.
QRect StringGrid::checkBoxRect(int col, int row) const {
    if (!hasCheckBox(col, row))
        return {};
    const QModelIndex index = table_->model()->index(row - 1, col);
    return static_cast<GridDelegate*>(table_->itemDelegate())->checkRect(table_->visualRect(index), index);
}

QRect StringGrid::buttonRect(int col, int row) const {
    if (!hasButton(col, row))
        return {};
    const QModelIndex index = table_->model()->index(row - 1, col);
    return buttonGeometry(table_->visualRect(index), *buttonOf(index));
}

// An empty object clears the role rather than being stored, and cellObject() then returns an empty
// one again.
void StringGrid::setCellObject(int col, int row, CellObject object) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setData(ObjectRole, object.empty() ? QVariant() : QVariant::fromValue(object));
}

CellObject StringGrid::cellObject(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem ? cellItem->data(ObjectRole).value<CellObject>() : CellObject();
}

// Kept on the row's first item under its own role, so it travels with the row in a sort and leaves
// an object set for cell (0, row) untouched.
void StringGrid::setRowCellObject(int row, CellObject object) {
    if (row < 1)
        return;
    if (QTableWidgetItem* cellItem = item(0, row))
        cellItem->setData(RowObjectRole, object.empty() ? QVariant() : QVariant::fromValue(object));
}

CellObject StringGrid::rowCellObject(int row) const {
    const QTableWidgetItem* cellItem = row >= 1 ? item(0, row) : nullptr;
    return cellItem ? cellItem->data(RowObjectRole).value<CellObject>() : CellObject();
}

// An invalid colour takes the cell's own background away, and cellColor() then reports an invalid
// colour too.
void StringGrid::setCellColor(int col, int row, const QColor& color) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setBackground(color.isValid() ? QBrush(color) : QBrush());
}

QColor StringGrid::cellColor(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem && cellItem->background().style() != Qt::NoBrush ? cellItem->background().color()
                                                                     : QColor();
}

void StringGrid::setCellFontColor(int col, int row, const QColor& color) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setForeground(color.isValid() ? QBrush(color) : QBrush());
}

QColor StringGrid::cellFontColor(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem && cellItem->foreground().style() != Qt::NoBrush ? cellItem->foreground().color()
                                                                     : QColor();
}

void StringGrid::setCellFont(int col, int row, const QFont& font) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setFont(font);
}

QFont StringGrid::cellFont(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem ? cellItem->font() : table_->font();
}

void StringGrid::setCellAlignment(int col, int row, Qt::Alignment alignment) {
    if (QTableWidgetItem* cellItem = item(col, row))
        cellItem->setTextAlignment(alignment);
}

Qt::Alignment StringGrid::cellAlignment(int col, int row) const {
    const QTableWidgetItem* cellItem = item(col, row);
    return cellItem ? Qt::Alignment(cellItem->textAlignment()) : Qt::Alignment();
}

// Sets each visible column to its content or title, whichever is wider, plus the padding, so
// unlike the widen methods it can also make a column narrower. Hidden columns keep their width.
void StringGrid::autoSizeColumns(bool includeHeader, int padding) {
    for (int col = 0; col < colCount(); ++col) {
        if (table_->isColumnHidden(col))
            continue;
        int width = 0;
        if (includeHeader) {
            const QHeaderView* header = table_->horizontalHeader();
            const int headerMargin = table_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_);
            width = header->fontMetrics().horizontalAdvance(cell(col, 0)) + 2 * textMargin + headerMargin * 2;
            // Any column may come to show the sort mark beside its caption.
            if (header->isSortIndicatorShown())
                width +=
                    table_->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, table_) + headerMargin;
        }
        table_->setColumnWidth(col, std::max(width, contentWidth(col, 1, rowCount())) + padding);
        if (includeHeader)
            fitColumnToTitle(col);
    }
}

// Measures rows from firstRow up to but not including endRow, so after appending rows only the new
// ones need measuring. Columns only grow.
void StringGrid::widenColumnsToFit(int firstRow, int endRow, int padding) {
    for (int col = 0; col < colCount(); ++col) {
        if (table_->isColumnHidden(col))
            continue;
        const int width = contentWidth(col, firstRow, endRow) + padding;
        if (width > table_->columnWidth(col))
            table_->setColumnWidth(col, width);
        fitColumnToTitle(col);
    }
}

// Takes the larger of the title, the grid's own measure and the view's, and only ever widens. The
// view's measure is protected in QTableView but public in QAbstractItemView, hence the cast; the
// virtual call still reaches the table's version.
void StringGrid::widenColumnsToTexts() {
    const QHeaderView* header = table_->horizontalHeader();
    for (int col = 0; col < colCount(); ++col) {
        if (table_->isColumnHidden(col))
            continue;
        const int title = cell(col, 0).isEmpty() ? 0 : header->sectionSizeHint(col);
        // A cell draws beside the grid line that its column's width includes; the view's own
        // measure covers the rows it shows, ours every row.
        const int cells = std::max(contentWidth(col, 1, rowCount()) + (table_->showGrid() ? 1 : 0),
                                   static_cast<const QAbstractItemView*>(table_)->sizeHintForColumn(col));
        const int width = std::max(title, cells);
        if (width > table_->columnWidth(col))
            table_->setColumnWidth(col, width);
    }
}

// The widest content in the rows from firstRow to before endRow, with the header left out and the
// end limited to the grid. Group rows are skipped because their caption spans all columns and
// would blow up the first one.
int StringGrid::contentWidth(int col, int firstRow, int endRow) const {
    const int checkWidth = table_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table_);
    int width = 0;
    for (int row = std::max(firstRow, 1); row < std::min(endRow, rowCount()); ++row) {
        if (isGroupRow(row))
            continue;
        const QString text = cell(col, row);
        // Follows the layout of the delegate: text 50 wide needs 50 + 2 * 3 = 56, and a check box
        // 13 wide brings it to 56 + 13 + 4 = 73.
        int content = QFontMetrics(cellFont(col, row)).horizontalAdvance(text) + 2 * textMargin;
        if (hasCheckBox(col, row))
            content += checkWidth + (text.isEmpty() ? 0 : partSpacing);
        if (hasButton(col, row))
            content += item(col, row)->data(ButtonRole).value<CellButton>().width + partSpacing;
        width = std::max(width, content);
    }
    return width;
}

void StringGrid::setSortStyle(int col, SortStyle style) {
    if (col >= 0 && col < colCount())
        sortStyles_[col] = style;
}

SortStyle StringGrid::sortStyle(int col) const {
    return col >= 0 && col < colCount() ? sortStyles_[col] : SortStyle::AlphaNumeric;
}

// Showing the sort mark makes the titles need more room, so the columns are fitted again
// afterwards.
void StringGrid::setSortOnHeaderClick(bool enabled) {
    sortOnHeaderClick_ = enabled;
    table_->horizontalHeader()->setSectionsClickable(enabled);
    table_->horizontalHeader()->setSortIndicatorShown(enabled);
    fitColumnsToTitles();
}

void StringGrid::setDateTimeFormat(const QString& format) {
    dateTimeFormat_ = format;
}

// Reads what a user or program may have put into a cell, from the most specific form to the most
// general, and gives nothing for empty or unreadable text. The DateTime sort and the date editor
// both rely on it.
std::optional<QDateTime> StringGrid::readDateTime(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    // The grid's own format comes first so that texts it wrote itself are read back by the same
    // pattern.
    for (const QString& format : {dateTimeFormat_, locale.dateTimeFormat(QLocale::ShortFormat),
                                  locale.dateTimeFormat(QLocale::LongFormat)}) {
        const QDateTime value = locale.toDateTime(trimmed, format);
        if (value.isValid())
            return value;
    }
    // A date without a time counts as midnight of that day.
    const QDate date = locale.toDate(trimmed, QLocale::ShortFormat);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

// Sorts the rows within each group, or all of them when not grouped, and then restores the current
// cell and the selection. A column outside the grid changes nothing.
void StringGrid::sortByColumn(int col, Qt::SortOrder order) {
    if (col < 0 || col >= colCount())
        return;
    // Current and selected rows follow their items.
    QTableWidgetItem* current = table_->currentItem();
    // A row number would point to other data after the sort, so each selected row is remembered by
    // its first item, which moves with it.
    std::vector<QTableWidgetItem*> selected;
    for (int row : selectedRows())
        selected.push_back(table_->item(row - 1, 0));
    table_->clearSelection();

    int first = 0;
    // The loop runs one step past the last row to close the final block. With group rows at table
    // rows 0 and 3 of 5, it sorts the ranges 0 to 0, 1 to 3 and 4 to 5, ends excluded, so the
    // captions stay where they are.
    for (int tableRow = 0; tableRow <= table_->rowCount(); ++tableRow) {
        if (tableRow == table_->rowCount() || isGroupRow(tableRow + 1)) {
            sortRange(first, tableRow, col, order);
            first = tableRow + 1;
        }
    }
    sortColumn_ = col;
    sortOrder_ = order;
    if (sortOnHeaderClick_)
        table_->horizontalHeader()->setSortIndicator(col, order);
    // NoUpdate makes the cell current without selecting it; the selection is restored separately
    // below.
    if (current)
        table_->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    for (QTableWidgetItem* rowItem : selected)
        table_->selectRow(rowItem->row());
}

// Sorts a list of row numbers by the texts of one column, then moves whole rows. The texts are
// copied first so that comparing doesn't touch the table.
void StringGrid::sortRange(int firstTableRow, int endTableRow, int col, Qt::SortOrder order) {
    const int count = endTableRow - firstTableRow;
    if (count < 2)
        return;
    std::vector<QString> keys;
    keys.reserve(count);
    for (int tableRow = firstTableRow; tableRow < endTableRow; ++tableRow)
        keys.push_back(table_->item(tableRow, col) ? table_->item(tableRow, col)->text() : QString());
    std::vector<int> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    // Descending swaps the two sides instead of negating the result: a negated comparison would
    // call equal texts less than each other, which the sort doesn't allow. Rows with equal keys
    // thus keep their order in both directions.
    std::stable_sort(indexes.begin(), indexes.end(), [&](int left, int right) {
        return order == Qt::AscendingOrder ? lessThan(col, keys[left], keys[right])
                                           : lessThan(col, keys[right], keys[left]);
    });
    // Rows filled in order already stay put: moving thousands of items is the costly part.
    if (std::is_sorted(indexes.begin(), indexes.end()))
        return;
    // All items are taken out before any is put back, because setItem() deletes the item it
    // replaces. indexes[i] is the old place of the row that goes to place i: keys b, a, c give 1,
    // 0, 2, so the first row receives the old second one.
    std::vector<std::vector<QTableWidgetItem*>> rows;
    rows.reserve(count);
    for (int tableRow = firstTableRow; tableRow < endTableRow; ++tableRow) {
        std::vector<QTableWidgetItem*> items;
        for (int c = 0; c < colCount(); ++c)
            items.push_back(table_->takeItem(tableRow, c));
        rows.push_back(std::move(items));
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < colCount(); ++c)
            table_->setItem(firstTableRow + i, c, rows[indexes[i]][c]);
}

// Compares two cell texts by the column's style. Callers ask for descending order by swapping the
// arguments.
bool StringGrid::lessThan(int col, const QString& left, const QString& right) const {
    switch (sortStyle(col)) {
    case SortStyle::AlphaNumeric:
        return QString::compare(left, right, Qt::CaseSensitive) < 0;
    case SortStyle::AlphaNumericNoCase:
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    // A comma counts as a decimal point, so "2,5" is 2.5 and sorts before "10", which text order
    // would put first. Texts that aren't numbers, empty ones included, come before the numbers and
    // count as equal among themselves.
    case SortStyle::Numeric: {
        bool leftOk = false;
        bool rightOk = false;
        const double a =
            QString(left).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&leftOk);
        const double b =
            QString(right).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&rightOk);
        if (!leftOk || !rightOk)
            return !leftOk && rightOk;
        return a < b;
    }
    // As with numbers, texts that can't be read as a date come first and are equal to each other.
    case SortStyle::DateTime: {
        const auto a = readDateTime(left);
        const auto b = readDateTime(right);
        if (!a || !b)
            return !a && b;
        return *a < *b;
    }
    }
    return false;
}

// Sorts by the column, puts a caption row above each run of equal texts and hides the column. An
// earlier grouping is undone first, so a column outside the grid simply ungroups.
void StringGrid::group(int col) {
    ungroup();
    if (col < 0 || col >= colCount())
        return;
    sortRange(0, table_->rowCount(), col, Qt::AscendingOrder);
    QString previous;
    // Texts A, A, B end as caption A, A, A, caption B, B. The row count is read again on each pass
    // because the inserted captions make the table longer.
    for (int tableRow = 0; tableRow < table_->rowCount(); ++tableRow) {
        const QString value = table_->item(tableRow, col)->text();
        // The first row gets a caption even when its text is empty and so equals the initial
        // previous value.
        if (tableRow > 0 && value == previous)
            continue;
        table_->insertRow(tableRow);
        fillRowItems(tableRow);
        QTableWidgetItem* header = table_->item(tableRow, 0);
        header->setText(value);
        header->setData(GroupRole, true);
        QFont bold = table_->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setBackground(table_->palette().alternateBase());
        table_->setSpan(tableRow, 0, 1, colCount());
        previous = value;
        // The insertion pushed the row just read down by one. This step moves onto it and the
        // loop's own step past it, so it isn't read a second time.
        ++tableRow;
    }
    table_->setColumnHidden(col, true);
    groupColumn_ = col;
}

// Removes the caption rows and shows the hidden column again; the data rows stay in the order they
// have now.
void StringGrid::ungroup() {
    if (!isGrouped())
        return;
    // Goes from the bottom up, so removing a row doesn't shift the ones still to be looked at.
    for (int tableRow = table_->rowCount() - 1; tableRow >= 0; --tableRow)
        if (isGroupRow(tableRow + 1))
            table_->removeRow(tableRow);
    table_->clearSpans();
    table_->setColumnHidden(groupColumn_, false);
    groupColumn_ = -1;
    if (table_->rowCount() == 0)
        setRowCount(2);
}

// Takes a grid row, so callers holding a table row add 1. The header is not a group row.
bool StringGrid::isGroupRow(int row) const {
    const QTableWidgetItem* first = row >= 1 ? item(0, row) : nullptr;
    return first && first->data(GroupRole).toBool();
}

void StringGrid::setRowSelect(bool wholeRows) {
    table_->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// Gives -1 when no cell is current, so 0 is not returned for the header.
int StringGrid::row() const {
    return table_->currentRow() < 0 ? -1 : table_->currentRow() + 1;
}

// Keeps the current column, or takes the first when there is none. The header and rows outside the
// grid are ignored.
void StringGrid::setRow(int row) {
    if (row >= 1 && row < rowCount())
        table_->setCurrentCell(row - 1, std::max(table_->currentColumn(), 0));
}

// The selection lists cells, so a fully selected row appears once per column; the set reduces that
// to one entry and returns the rows in ascending order.
std::vector<int> StringGrid::selectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        rows.insert(index.row() + 1);
    return {rows.begin(), rows.end()};
}

void StringGrid::unselectRows() {
    table_->clearSelection();
}

// Besides the triggers that open editors, this sets the flag canEditCell() checks, so it also
// decides whether users can toggle check boxes.
void StringGrid::setEditing(bool enabled) {
    editing_ = enabled;
    table_->setEditTriggers(enabled ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                          QAbstractItemView::EditKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

// The grid's own conditions come first, so OnCanEditCell is asked only about existing data cells
// outside group rows while editing is on. Without a handler such cells are all editable.
bool StringGrid::canEditCell(int col, int row) const {
    if (!editing_ || row < 1 || row >= rowCount() || col < 0 || col >= colCount() || isGroupRow(row))
        return false;
    return !OnCanEditCell || OnCanEditCell(col, row);
}

// A handler decides alone when set. Otherwise a cell with both a check box and a button counts as
// a check box, and in either case createEditor() opens no editor.
CellEditor StringGrid::editorType(int col, int row) const {
    if (OnGetEditorType)
        return OnGetEditorType(col, row);
    if (hasCheckBox(col, row))
        return CellEditor::CheckBox;
    if (hasButton(col, row))
        return CellEditor::Button;
    return CellEditor::Text;
}

} // namespace vcl
