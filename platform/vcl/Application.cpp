/*
 * Wraps Qt's event delivery so that an exception from a handler is reported instead of unwinding
 * through Qt, and lets an installed handler replace Qt's answer to a quit event.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/UiThread.h"

namespace vcl {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

bool Application::event(QEvent* event) {
    seePostedHandOver();
    if (event->type() == QEvent::Quit && onQuitRequest_) {
        // Calling a copy lets the handler replace onQuitRequest_ while it runs.
        const auto handler = onQuitRequest_;
        handler();
        return true;
    }
    return QApplication::event(event);
}

} // namespace vcl
