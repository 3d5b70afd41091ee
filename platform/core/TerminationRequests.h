#pragma once

#include <functional>
#include <memory>

// Turns the system's requests to end the program into an orderly end, as after a normal close.
// On Linux: SIGTERM, SIGINT and SIGHUP, whose handler only writes a byte to a pipe (a database
// engine would otherwise catch them and leave the program running); the request runs on the
// user-interface thread and the shutdown follows the end of the event loops. On Windows: the
// session's end, WM_ENDSESSION to the program's windows (Qt answers WM_QUERYENDSESSION itself,
// with yes). Windows may end the process as soon as that message is answered, so there the
// request runs at once and then the whole end, and the process ends with the end's exit code
// before the answer. The program has no console, so no console event is watched. The default
// handling comes back with the object's end. One instance at a time, made on the
// user-interface thread.
class TerminationRequests {
public:
    struct Actions {
        // Asks the program to end; gets the signal's number (0 for the session's end).
        std::function<void(int request)> request;
        // The rest of the end where the system ends the process right after the request (the
        // session's end on Windows): the shutdown that otherwise follows the event loops.
        // Returns the exit code.
        std::function<int()> finish;
    };

    explicit TerminationRequests(Actions actions);
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    struct Watch;

private:
    std::unique_ptr<Watch> watch_;
};
