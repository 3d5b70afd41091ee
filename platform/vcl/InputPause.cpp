#include "platform/vcl/InputPause.h"

#include <QApplication>

namespace vcl {

InputPause::InputPause() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            paused_.emplace_back(window);
        }
    }
}

InputPause::~InputPause() {
    for (const QPointer<QWidget>& window : paused_) {
        if (window)
            window->setEnabled(true);
    }
}

} // namespace vcl
