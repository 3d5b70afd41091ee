/*
 * Keeps at most one entry of its own on Qt's stack of override cursors, so a single restore gives
 * the windows their own cursors back.
 */
#include "platform/vcl/Cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vcl {
namespace {

bool overriding = false;

} // namespace

void setScreenCursor(Qt::CursorShape shape) {
    if (shape == Qt::ArrowCursor) {
        if (overriding)
            QGuiApplication::restoreOverrideCursor();
        overriding = false;
        return;
    }
    // Setting again would stack a second entry, and the one restore above would then leave the
    // first still showing.
    if (overriding)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
    overriding = true;
}

Qt::CursorShape screenCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return overriding && cursor ? cursor->shape() : Qt::ArrowCursor;
}

BusyCursor::BusyCursor() : previous_(screenCursor()) {
    setScreenCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    setScreenCursor(previous_);
}

} // namespace vcl
