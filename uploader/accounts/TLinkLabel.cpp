/*
 * Makes a localized label look like a link and turns a finished left click into a call of OnClick.
 */
#include "accounts/TLinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* parent, const QString& textIdentifier) : THVMLabel(parent, textIdentifier) {
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    setPalette(palette);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    THVMLabel::mouseReleaseEvent(event);
    // Releasing outside the label abandons the click, and an unset OnClick is skipped.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick(this);
}
