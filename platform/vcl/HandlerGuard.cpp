/*
 * Catches what handlers throw and passes its text to one replaceable reporter, or to the Qt log
 * when none is set.
 */
#include "platform/vcl/HandlerGuard.h"

#include "platform/vcl/Exception.h"

#include <QtGlobal>

namespace vcl {
namespace {

// A function-local static is built on first use, so a reporter can be set even during static
// initialization.
ExceptionReporter& reporter() {
    static ExceptionReporter current;
    return current;
}

} // namespace

void setExceptionReporter(ExceptionReporter newReporter) {
    reporter() = std::move(newReporter);
}

void reportException(const std::exception_ptr& error) {
    const QString message = describeException(error);
    // A reporter that throws itself must not start another report.
    static thread_local bool reporting = false;
    // The flag is per thread: a report made from within the reporter goes to the log below, while
    // other threads still reach the reporter.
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

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        reportException(std::current_exception());
    }
}

} // namespace vcl
