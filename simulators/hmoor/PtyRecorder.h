#pragma once

#include "simulators/hmoor/RecorderModel.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hmoorsim {

// One command as the recorder received it.
struct ReceivedCommand {
    std::string text;           // without the lead byte and the CR
    bool leadByte = false;      // the command began with 0x88
    std::vector<double> gapsMs; // between consecutive received bytes, lead byte to CR
};

// A simulated first-generation recorder on a pseudo-terminal, answering on its own thread.
// The driver opens portPath() as it would a serial port.
class PtyRecorder {
public:
    explicit PtyRecorder(RecorderState state = {});
    ~PtyRecorder();

    PtyRecorder(const PtyRecorder&) = delete;
    PtyRecorder& operator=(const PtyRecorder&) = delete;

    const std::string& portPath() const { return portPath_; }

    void setFaults(const Faults& faults);
    RecorderState state() const;
    void setState(const RecorderState& state);
    std::vector<ReceivedCommand> commands() const;
    // Only the texts of the received commands.
    std::vector<std::string> commandTexts() const;
    void clearCommands();
    // Waits until at least count commands arrived (or the time-out passed); true when they did.
    bool waitForCommands(std::size_t count, int timeoutMs) const;
    // Called with each received command on the recorder's thread (for the command-line program).
    void onCommand(std::function<void(const ReceivedCommand&)> listener);

private:
    void run();
    void handleByte(std::uint8_t byte, double atMs);
    void reply(const std::string& command);
    bool sendAll(const char* data, std::size_t size, bool paced);
    bool writeAll(const char* data, std::size_t size);
    bool waitUntilTaken();
    bool pauseUntil(double deadlineMs);

    int master_ = -1;
    int slave_ = -1;
    int stopFd_ = -1;
    std::string portPath_;

    mutable std::mutex mutex_;
    mutable std::condition_variable commandArrived_;
    RecorderState state_;
    Faults faults_;
    std::vector<ReceivedCommand> commands_;
    std::function<void(const ReceivedCommand&)> listener_;

    // Used on the recorder's thread only.
    ReceivedCommand pending_;
    bool collecting_ = false;
    double lastByteMs_ = 0;

    std::thread thread_;
};

} // namespace hmoorsim
