/*
 * Turns hover, press, release and resize events of a frame into an edge style and a picture
 * position. Enter and leave change only the edge, while press and release also flip pressed_,
 * which scale reads to place the picture. A left click reaches OnClick last, when the button
 * already has its released look.
 */
#include "shell/controls/TImageButton.h"

#include "platform/vcl/HandlerGuard.h"

#include <QLabel>
#include <QMouseEvent>

TImageButton::TImageButton(QWidget* parent) : QFrame(parent), ButtonImage(new QLabel(this)) {
    enlist(this);
    ButtonImage->setObjectName(QStringLiteral("ButtonImage"));
    ButtonImage->setScaledContents(true);
    // The panel handles the picture's mouse events as its own.
    ButtonImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLineWidth(1);
    setBevel(Bevel::None);
    resize(24, 24);
    // Qt holds back the resize event of a hidden widget until it is shown, so the picture is
    // placed here: a 24 by 24 button gives a 22 by 22 label at (1, 1).
    scale();
}

void TImageButton::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    ButtonImage->setPixmap(picture);
}

void TImageButton::SetEnabled(bool enabled) {
    ButtonImage->setEnabled(enabled);
    // Both calls are needed to enable again: a label disabled by its own call stays disabled when
    // only its parent is enabled.
    setEnabled(enabled);
}

// One pixel inside each edge; shifted one pixel right and down while pressed.
void TImageButton::scale() {
    const int shift = pressed_ ? 1 : 0;
    ButtonImage->setGeometry(1 + shift, 1 + shift, width() - 2, height() - 2);
}

void TImageButton::setBevel(Bevel bevel) {
    bevel_ = bevel;
    switch (bevel) {
    case Bevel::None:
        setFrameStyle(QFrame::NoFrame);
        break;
    case Bevel::Raised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case Bevel::Lowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
}

void TImageButton::doMouseDown() {
    // A second mouse button pressed while one is held changes nothing, and the first release ends
    // the pressed look.
    if (pressed_)
        return;
    pressed_ = true;
    setBevel(Bevel::Lowered);
    scale();
}

void TImageButton::doMouseUp() {
    if (!pressed_)
        return;
    pressed_ = false;
    setBevel(Bevel::Raised);
    scale();
}

void TImageButton::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    PanelMouseEnter();
}

void TImageButton::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    PanelMouseLeave();
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
    doMouseDown();
    event->accept();
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even when the mouse has left it, so
    // the look is reset before the position is tested.
    doMouseUp();
    event->accept();
    // Any button presses and releases the look; only the left button clicks, as on other buttons.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        vcl::runGuarded([this] { OnClick(this); });
}

void TImageButton::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    scale();
}
