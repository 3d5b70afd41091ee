#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace vcl {

// A vertical spin button with a position of its own within [minimum, maximum]. A click moves
// the position one step and runs OnClick with the direction; a click that cannot move the
// position (at a bound) does nothing. It never takes the keyboard focus.
class UpDown : public QWidget {
    Q_OBJECT

public:
    explicit UpDown(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int position() const { return position_; }
    void setPosition(int position);

    // What a click on the upper (up true) or lower arrow does.
    void click(bool up);

    std::function<void(bool up)> OnClick;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

} // namespace vcl
