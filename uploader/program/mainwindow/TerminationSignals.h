#pragma once

#include "platform/core/TerminationRequests.h"

#include <functional>

// Turns the system's requests to end the program (SIGTERM, SIGINT and SIGHUP on Linux; the
// console's events and the session's end on Windows) into an orderly end: the action runs on the
// user-interface thread with the request's number, guarded as an event handler, so the program
// can shut down as after a normal close. The default handling comes back with the object's end.
// One instance at a time.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> action);

private:
    TerminationRequests requests_;
};
