/*
 * Runs a watcher thread that ends the process unless the destructor reports an orderly end before
 * the time is up.
 */
#include "program/mainwindow/EndDeadline.h"

#include <QtGlobal>
#include <cstdlib>

EndDeadline::EndDeadline(std::chrono::milliseconds time) : time_(time) {}

EndDeadline::~EndDeadline() {
    if (!started())
        return;
    {
        // Setting the flag under the mutex keeps the watcher from missing it between its check and
        // its wait.
        const std::lock_guard lock(mutex_);
        orderly_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

void EndDeadline::start() {
    if (!started())
        thread_ = std::thread([this] { watch(); });
}

void EndDeadline::watch() {
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, time_, [this] { return orderly_; }))
        return;
    qWarning("The program did not end in time after it was asked to; it ends now.");
    // No destructors or exit handlers run, so a blocked worker cannot hold this up.
    std::_Exit(forcedExitCode);
}
