#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The latest moment of an end the program was asked for (a termination signal, the session's
// end). The orderly end stops the workers and waits for them; one blocked in a recorder or network
// call must not keep the program, and its single-instance lock, alive. When the time runs out
// the process ends at once: files are written beside their target and moved into place, and the
// options database keeps what it has committed, so nothing stored is left cut short.
class EndDeadline {
public:
    explicit EndDeadline(std::chrono::milliseconds time);
    // The end was orderly: the watch stops.
    ~EndDeadline();
    EndDeadline(const EndDeadline&) = delete;
    EndDeadline& operator=(const EndDeadline&) = delete;

    // Starts the watch; later calls do nothing.
    void start();
    bool started() const { return thread_.joinable(); }

    // The exit status of a process ended by the watch.
    static constexpr int forcedExitCode = 1;

private:
    void watch();

    const std::chrono::milliseconds time_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool orderly_ = false;
    std::thread thread_;
};
