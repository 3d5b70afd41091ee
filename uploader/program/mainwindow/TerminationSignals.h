#pragma once

#include "platform/core/TerminationRequests.h"

#include <functional>

// Turns the system's requests to end the program (SIGTERM, SIGINT and SIGHUP on Linux; the
// session's end on Windows) into an orderly end: the request runs on the user-interface thread
// with the request's number, guarded as an event handler, so the program can shut down as after
// a normal close. Where the system ends the process right after the request (the session's end
// on Windows), the finish runs the shutdown at once and gives the exit code. The default handling
// comes back with the object's end. One instance at a time.
class TerminationSignals {
public:
    TerminationSignals(std::function<void(int signal)> request, std::function<int()> finish);

private:
    TerminationRequests requests_;
};
