#include "platform/core/TerminationRequests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <windows.h>

namespace {

std::atomic<TerminationRequests::Watch*> current{nullptr};
// Set when the watch ends: the orderly end is done.
HANDLE ended() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI consoleEvent(DWORD event);

} // namespace

struct TerminationRequests::Watch : QAbstractNativeEventFilter {
    explicit Watch(std::function<void(int)> action) : action_(std::move(action)) {
        ResetEvent(ended());
        current = this;
        SetConsoleCtrlHandler(&consoleEvent, TRUE);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        SetConsoleCtrlHandler(&consoleEvent, FALSE);
        current = nullptr;
        SetEvent(ended());
    }

    // The session ends once the windows have answered WM_ENDSESSION: the request must be acted on
    // before the answer. Qt's own answer follows.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg->message == WM_ENDSESSION && msg->wParam)
            run(0);
        return false;
    }

    void run(int request) {
        if (action_ && !requested_.exchange(true))
            action_(request);
    }

    std::function<void(int)> action_;
    std::atomic<bool> requested_{false};
    QObject context_;
};

namespace {

// Runs on a thread the system starts: the request goes to the user-interface thread. After the
// close, log-off and shut-down events the system ends the process when the handler returns, so the
// handler waits for the orderly end.
BOOL WINAPI consoleEvent(DWORD event) {
    TerminationRequests::Watch* watch = current;
    if (!watch)
        return FALSE;
    QMetaObject::invokeMethod(
        &watch->context_, [watch, event] { watch->run(int(event)); }, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(ended(), INFINITE);
    return TRUE;
}

} // namespace

TerminationRequests::TerminationRequests(std::function<void(int request)> action)
    : watch_(std::make_unique<Watch>(std::move(action))) {}

TerminationRequests::~TerminationRequests() = default;
