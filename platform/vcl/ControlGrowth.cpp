#include "platform/vcl/ControlGrowth.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/StringGrid.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTableWidget>

namespace vcl {
namespace {

// How near the window's right edge a control must end to count as kept at that edge.
constexpr int rightEdgeReach = 16;

int columnsWidth(const QTableWidget& table) {
    int width = 0;
    for (int col = 0; col < table.columnCount(); ++col) {
        if (!table.isColumnHidden(col))
            width += table.columnWidth(col);
    }
    return width;
}

int roomForColumns(const StringGrid& grid) {
    const QTableWidget& table = *grid.table();
    const QScrollBar* rows = table.verticalScrollBar();
    return grid.width() - 2 * table.frameWidth() - (rows->isVisibleTo(&table) ? rows->width() : 0);
}

} // namespace

void widenWindow(QWidget& window, int extra, const QWidget* grown) {
    if (extra <= 0)
        return;
    const int oldWidth = window.width();
    for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == grown || other->isWindow() || other->geometry().right() + 1 < oldWidth - rightEdgeReach)
            continue;
        if (other->x() > oldWidth / 2)
            other->move(other->x() + extra, other->y());
        else
            other->resize(other->width() + extra, other->height());
    }
    if (auto* form = qobject_cast<Form*>(&window))
        form->setClientWidth(oldWidth + extra);
    else
        window.resize(oldWidth + extra, window.height());
}

void growWithWindow(QWidget& control, int extra) {
    QWidget* window = control.window();
    if (extra <= 0 || window == &control)
        return;
    QWidget* child = &control;
    for (; child->parentWidget() != window; child = child->parentWidget())
        child->resize(child->width() + extra, child->height());
    child->resize(child->width() + extra, child->height());
    widenWindow(*window, extra, child);
}

void growToShowAllColumns(StringGrid& grid) {
    growWithWindow(grid, columnsWidth(*grid.table()) - roomForColumns(grid));
}

void growToShowAllEntries(QComboBox& box) {
    const QComboBox::SizeAdjustPolicy policy = box.sizeAdjustPolicy();
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int needed = box.sizeHint().width();
    box.setSizeAdjustPolicy(policy);
    growWithWindow(box, needed - box.width());
}

} // namespace vcl
