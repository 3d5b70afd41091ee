#include "platform/vcl/Application.h"

#include "platform/vcl/Exception.h"

#include <QtGlobal>

namespace vcl {
namespace {

Application::Reporter& reporter() {
    static Application::Reporter current;
    return current;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

void Application::setExceptionReporter(Reporter newReporter) {
    reporter() = std::move(newReporter);
}

void Application::reportException(const std::exception_ptr& error) {
    const QString message = describeException(error);
    // A reporter that throws itself must not start another report.
    static thread_local bool reporting = false;
    if (reporter() && !reporting) {
        reporting = true;
        try {
            reporter()(message);
        } catch (...) {
            qWarning("Exception while reporting an exception: %s", qPrintable(message));
        }
        reporting = false;
        return;
    }
    qWarning("Unhandled exception: %s", qPrintable(message));
}

void Application::runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        reportException(std::current_exception());
    }
}

} // namespace vcl
