#pragma once

#include <QString>
#include <exception>
#include <functional>

// The last resort for exceptions thrown by event handlers: they are reported, not let unwind
// through Qt, so one failed handler does not end the program. Needs no widgets, so workers and
// timers use it as well as windows.
namespace vcl {

using ExceptionReporter = std::function<void(const QString& message)>;

// Replaces the reporter (the program installs its message box); an empty one writes the message
// to the Qt log.
void setExceptionReporter(ExceptionReporter reporter);
void reportException(const std::exception_ptr& error);

// Runs a handler, reporting what it throws.
void runGuarded(const std::function<void()>& handler);

} // namespace vcl
