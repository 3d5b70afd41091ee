#pragma once

// Simulated HW2 recorders for the benchmarks, served by a child process as real recorders are
// outside the program: the simulator's buffers are not counted as the program's memory, and its
// work does not run on the program's threads.
#include "simulators/hw2/Simulator.h"

#include <QTemporaryDir>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hw2bench {

inline constexpr int tenLogs = 10;

// Seconds from 2024-03-05 00:00 as the recorder clock.
inline HW2_DeviceTime deviceClock(std::int64_t s) {
    return HW2_DeviceTime{24,
                          std::uint8_t(5 + s / 86400),
                          3,
                          std::uint8_t(s / 3600 % 24),
                          2,
                          std::uint8_t(s % 60),
                          std::uint8_t(s / 60 % 60)};
}

// Ten logs of 800 ms beats, ids 100 to 109, a minute apart, with 14-bit acceleration every 20 ms:
// 10800 beats a log make a day, 75600 a week.
inline void addTenLogRecorder(hw2sim::Simulator& simulator, const char* serial, int beatsPerLog) {
    auto recorder = simulator.addRecorder(serial);
    std::int64_t startSeconds = 0;
    for (int i = 0; i < tenLogs; ++i) {
        hw2sim::RecordingPlan plan;
        plan.beats = beatsPerLog;
        plan.fourteenBit = true;
        hw2sim::Measurement m = hw2sim::makeMeasurement(std::uint32_t(100 + i), plan);
        const std::int64_t lengthSeconds = std::int64_t(beatsPerLog) * 800 / 1000;
        m.start = deviceClock(startSeconds);
        m.end = deviceClock(startSeconds + lengthSeconds);
        recorder->addMeasurement(m);
        startSeconds += lengthSeconds + 60;
    }
}

// Simulators, each with the recorders its function adds, served by a child process made before
// any thread of this one. The driver finds the simulator last chosen by serve() (the first one
// until then) through HW2_SIMULATOR_SOCKET while this lives.
class RecorderProcess {
public:
    using AddRecorders = std::function<void(hw2sim::Simulator&)>;

    explicit RecorderProcess(const std::vector<AddRecorders>& simulators) {
        if (!folder_.isValid() || simulators.empty())
            std::abort();
        for (std::size_t i = 0; i < simulators.size(); ++i)
            sockets_.push_back(folder_.filePath(QStringLiteral("hw2-%1.sock").arg(i)).toStdString());
        int ready[2];
        if (pipe(ready) != 0)
            std::abort();
        child_ = fork();
        if (child_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ready[0]);
            std::vector<std::unique_ptr<hw2sim::Simulator>> running;
            char started = 1;
            for (std::size_t i = 0; i < simulators.size() && started; ++i) {
                running.push_back(std::make_unique<hw2sim::Simulator>());
                simulators[i](*running.back());
                started = running.back()->start(sockets_[i]) ? 1 : 0;
            }
            if (write(ready[1], &started, 1) != 1 || !started)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char started = 0;
        if (child_ < 0 || read(ready[0], &started, 1) != 1 || !started)
            std::abort();
        close(ready[0]);
        serve(0);
    }
    ~RecorderProcess() {
        unsetenv("HW2_SIMULATOR_SOCKET");
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
    }
    RecorderProcess(const RecorderProcess&) = delete;
    RecorderProcess& operator=(const RecorderProcess&) = delete;

    // The driver reaches the simulator at this position from now on.
    void serve(std::size_t simulator) { setenv("HW2_SIMULATOR_SOCKET", sockets_.at(simulator).c_str(), 1); }

private:
    QTemporaryDir folder_;
    std::vector<std::string> sockets_;
    pid_t child_ = -1;
};

} // namespace hw2bench
