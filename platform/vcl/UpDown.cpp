/*
 * Two stacked, auto-repeating arrow buttons step an integer position by one within a range. Both
 * go through click(), which stores the new position before running OnClick, so the handler reads
 * the updated value; setRange() and setPosition() clamp without calling it.
 */
#include "platform/vcl/UpDown.h"

#include "platform/vcl/HandlerGuard.h"

#include <QToolButton>
#include <algorithm>

namespace vcl {

UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { click(true); });
    connect(down_, &QToolButton::clicked, this, [this] { click(false); });
    resize(17, 21);
}

void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    // std::clamp needs ordered bounds: setRange(5, 3) becomes 5 to 5.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::click(bool up) {
    const int next = position_ + (up ? 1 : -1);
    // At a limit the click is ignored and OnClick does not run.
    if (next < minimum_ || next > maximum_)
        return;
    position_ = next;
    if (OnClick)
        runGuarded([&] { OnClick(up); });
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: height 21 splits into 10 and 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace vcl
