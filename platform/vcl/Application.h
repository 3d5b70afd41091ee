#pragma once

#include <QApplication>
#include <functional>

namespace vcl {

// The application object. An exception that reaches the event loop from a handler is caught
// here and shown through the installed reporter (see HandlerGuard.h).
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs in place of Qt's own answer when the platform asks the application to quit (the
    // session ends): Qt would ask every window to close and give up when one refuses.
    void setOnQuitRequest(std::function<void()> handler) { onQuitRequest_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> onQuitRequest_;
};

} // namespace vcl
