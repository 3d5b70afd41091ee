#pragma once

#include <functional>
#include <memory>

// Turns the system's requests to end the program into a call of the action on the user-interface
// thread, so the program can shut down as after a normal close. On Linux: SIGTERM, SIGINT and
// SIGHUP, whose handler only writes a byte to a pipe (a database engine would otherwise catch them
// and leave the program running). On Windows: the console's Ctrl+C, Ctrl+Break and close, and the
// session's end (the console's log-off and shut-down events, WM_ENDSESSION to the windows); the
// system ends the process soon after, so the action runs at once and a console handler waits for
// the end of this object. The action gets the signal's or the console event's number (0 for
// WM_ENDSESSION). The default handling comes back with the object's end. One instance at a time,
// made on the user-interface thread.
class TerminationRequests {
public:
    explicit TerminationRequests(std::function<void(int request)> action);
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    struct Watch;

private:
    std::unique_ptr<Watch> watch_;
};
