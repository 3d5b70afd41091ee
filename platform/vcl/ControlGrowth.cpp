#include "platform/vcl/ControlGrowth.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/StringGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <utility>
#include <vector>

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

// The control whose height sets the room of `child`'s parent: a tabbed page's tab control, else the
// parent itself.
QWidget* boxOf(QWidget& child) {
    QWidget* parent = child.parentWidget();
    if (qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget()))
        return parent->parentWidget();
    return parent;
}

} // namespace

void growDownward(QWidget& control, int extra) {
    if (extra <= 0 || control.isWindow())
        return;
    QWidget* parent = control.parentWidget();
    const int oldBottom = control.y() + control.height();
    // Below: what starts at or under the control's old bottom edge.
    std::vector<std::pair<QWidget*, QPoint>> below;
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != &control && !other->isWindow() && other->y() >= oldBottom)
            below.emplace_back(other, other->pos());
    }
    control.resize(control.width(), control.height() + extra);
    QWidget* box = boxOf(control);
    if (box->isWindow()) {
        // The window's anchors may move some of them as it grows: each ends `extra` lower.
        if (auto* form = qobject_cast<Form*>(box))
            form->setClientHeight(box->height() + extra);
        else
            box->resize(box->width(), box->height() + extra);
    } else if (box != parent) {
        growDownward(*box, extra);
    }
    for (const auto& [other, designed] : below)
        other->move(designed.x(), designed.y() + extra);
    if (!box->isWindow() && box == parent)
        growDownward(*box, extra);
}

void growToShowWrappedText(QLabel& label) {
    if (!label.wordWrap())
        return;
    // The label's own measure, or the font's where that is the taller.
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QRect text = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                        Qt::TextWordWrap | Qt::TextExpandTabs, label.text());
    const int needed =
        std::max(label.heightForWidth(label.width()), label.height() - room.height() + text.height());
    growDownward(label, needed - label.height());
}

void growWrappedLabels(QWidget& window) {
    // Labels that a layout places, or of windows the window owns, are left to them.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->wordWrap() && !label->isHidden() && label->window() == &window &&
            !label->parentWidget()->layout())
            growToShowWrappedText(*label);
    }
}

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
