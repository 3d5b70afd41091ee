/*
 * Adjusts widget geometry to the texts shown. Labels are widened first, a column is then placed
 * after the widest right edge, and the container is grown last, since each step measures what the
 * one before has set. widenToText and growToChildren enlarge but never shrink.
 */
#include "recorders/configuration/NewHartwatchConfLayout.h"

#include "platform/vcl/Form.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace hw2conf {

void widenToText(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (label && label->wordWrap()) {
        // A wrapping label keeps its width and gains height instead.
        label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
        return;
    }
    const QSize hint = control->sizeHint();
    control->resize(std::max(control->width(), hint.width()), control->height());
}

int columnAfter(std::initializer_list<QWidget*> labels, int gap) {
    int right = 0;
    for (QWidget* label : labels) {
        widenToText(label);
        right = std::max(right, label->x() + label->width());
    }
    return right + gap;
}

void placeRightOf(QWidget* control, const QWidget* left, int gap) {
    control->move(left->x() + left->width() + gap, control->y());
}

void growToChildren(QWidget* container, int margin) {
    int right = 0;
    int bottom = 0;
    for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child whose parent is merely not shown yet does not count as hidden, so this can run
        // before the container appears.
        if (child->isHidden() || child->isWindow())
            continue;
        // QRect::right() is x + width - 1, hence the 1: x 10, width 50 and margin 8 give 68.
        right = std::max(right, child->geometry().right() + 1 + margin);
        bottom = std::max(bottom, child->geometry().bottom() + 1 + margin);
    }
    const int width = std::max(container->width(), right);
    const int height = std::max(container->height(), bottom);
    if (auto* form = qobject_cast<vcl::Form*>(container))
        form->setClientSize(width, height);
    else
        container->resize(width, height);
}

} // namespace hw2conf
