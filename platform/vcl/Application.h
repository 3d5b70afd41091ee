#pragma once

#include <QApplication>

namespace vcl {

// The application object. An exception that reaches the event loop from a handler is caught
// here and shown through the installed reporter (see HandlerGuard.h).
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vcl
