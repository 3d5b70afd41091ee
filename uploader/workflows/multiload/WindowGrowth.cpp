/*
 * Enlarges a designed window from the inside out: labels first, then the group box around them,
 * then the window around group and button. Sizes never shrink, so a short text leaves the design
 * as it is.
 */
#include "workflows/multiload/WindowGrowth.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

namespace multiload {
namespace {

constexpr int margin = 8;

void growToChildren(QWidget* container, int extraBottom) {
    int right = container->width();
    int bottom = container->height();
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child of a window not shown yet also counts as hidden, so the second test picks out
        // those hidden on purpose.
        if (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        // QRect::right() is the last column inside, hence the 1: x 12 and width 360 give 371 + 1 +
        // 8 = 380.
        right = std::max(right, child->geometry().right() + 1 + margin);
        bottom = std::max(bottom, child->geometry().bottom() + 1 + extraBottom);
    }
    container->resize(right, bottom);
}

} // namespace

void fitToTexts(QWidget* window, QGroupBox* group, QAbstractButton* cornerButton) {
    for (QLabel* label : group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->wordWrap()) {
            label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
        } else if (label->pixmap().isNull()) {
            label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
        }
    }
    cornerButton->resize(std::max(cornerButton->width(), cornerButton->sizeHint().width()),
                         cornerButton->height());
    // The order matters: the button's row depends on the group's final height, and its column on
    // the window's final width.
    growToChildren(group, margin);
    cornerButton->move(cornerButton->x(), group->geometry().bottom() + 1 + margin);
    growToChildren(window, margin);
    cornerButton->move(window->width() - margin - cornerButton->width(), cornerButton->y());
}

} // namespace multiload
