#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace vcl {

// The application object. An exception that reaches the event loop from a handler is caught
// here and shown through the reporter (the program installs its message box), so one failed
// handler does not end the program.
class Application : public QApplication {
    Q_OBJECT

public:
    using Reporter = std::function<void(const QString& message)>;

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces the reporter; the default writes the message to the Qt log.
    static void setExceptionReporter(Reporter reporter);
    static void reportException(const std::exception_ptr& error);

    // Runs a handler, reporting what it throws instead of letting it unwind through Qt.
    static void runGuarded(const std::function<void()>& handler);
};

} // namespace vcl
