/*
 * Runs both callbacks through vcl::runGuarded before the platform's termination requests can call
 * them, and lets either one be empty.
 */
#include "program/mainwindow/TerminationSignals.h"

#include "platform/vcl/HandlerGuard.h"

TerminationSignals::TerminationSignals(std::function<void(int signal)> request, std::function<int()> finish)
    : requests_({[request = std::move(request)](int signal) {
                     if (request)
                         vcl::runGuarded([&request, signal] { request(signal); });
                 },
                 [finish = std::move(finish)] {
                     // Stays 0 without a finish, or when the guarded call ends before the
                     // assignment.
                     int exitCode = 0;
                     if (finish)
                         vcl::runGuarded([&finish, &exitCode] { exitCode = finish(); });
                     return exitCode;
                 }}) {}
