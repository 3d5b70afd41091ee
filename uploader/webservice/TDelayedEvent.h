#pragma once

#include "platform/vcl/Events.h"

#include <QObject>

// Runs one stored event on the user-interface thread after the current handler has returned,
// after an optional delay, then frees itself. Create it with new, set OnEvent (and delay), start
// it, and never touch it again; Sender is this object and valid only during the call. An
// exception from the event goes to the application's exception handler. An event still pending
// when the event loop ends is dropped.
class TDelayedEvent : public QObject {
public:
    explicit TDelayedEvent(bool createSuspended = true);

    vcl::NotifyEvent OnEvent;
    int delay = 0; // milliseconds

    void start();

private:
    void callEvent();
};
