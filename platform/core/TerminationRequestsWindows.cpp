#include "platform/core/TerminationRequests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

struct TerminationRequests::Watch : QAbstractNativeEventFilter {
    explicit Watch(Actions actions) : actions_(std::move(actions)) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Each top-level window gets WM_ENDSESSION, and the session ends once all have answered: the
    // first one runs the whole end and the process ends in it; any other that arrives while the
    // end waits is answered at once. A session's end that was cancelled (wParam FALSE) goes on
    // to Qt, which lets the program run on.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType != "windows_generic_MSG" || msg->message != WM_ENDSESSION || !msg->wParam)
            return false;
        *result = 0;
        if (ending_)
            return true;
        ending_ = true;
        if (actions_.request)
            actions_.request(0);
        const int exitCode = actions_.finish ? actions_.finish() : 0;
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }

    Actions actions_;
    bool ending_ = false;
};

TerminationRequests::TerminationRequests(Actions actions)
    : watch_(std::make_unique<Watch>(std::move(actions))) {}

TerminationRequests::~TerminationRequests() = default;
