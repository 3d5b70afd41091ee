/*
 * Disables the program's visible top-level windows and swallows their close events, then undoes
 * both on destruction.
 */
#include "platform/vcl/InputPause.h"

#include <QApplication>
#include <QEvent>

namespace vcl {

InputPause::InputPause() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows already disabled are skipped, so the destructor does not enable what other code
        // had disabled.
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            window->installEventFilter(&refusal_);
            paused_.emplace_back(window);
        }
    }
}

InputPause::~InputPause() {
    // A window destroyed during the wait has left a null pointer.
    for (const QPointer<QWidget>& window : paused_) {
        if (window) {
            window->removeEventFilter(&refusal_);
            window->setEnabled(true);
        }
    }
}

bool InputPause::CloseRefusal::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::Close)
        return false;
    event->ignore();
    return true;
}

} // namespace vcl
