// Reads measurement data from the simulated first-generation recorder through the driver's real
// termios port and framing.
// readOneMegabyte: 1 MB as fast as the terminal carries it; reports the driver thread's CPU time
// and its system calls per KB (counted by a wrapper around the port). Argument: the largest read
// the port may do at once, 0 for no limit (1 is the one-byte-per-read form).
// readAtLinkRate: 128 KB from a recorder that sends at the real 460800 baud; reports the driver
// thread's CPU time as a share of the time the reply takes on the link (cpu_share_of_link_pct)
// and the port reads per KB.
#include "hmoordrv/Driver.h"
#include "hmoordrv/TermiosPort.h"
#include "simulators/hmoor/PtyRecorder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

constexpr std::size_t kDataBytes = 1 << 20;

struct SyscallCounts {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
};

class CountingPort final : public hmoor::Transport {
public:
    CountingPort(std::unique_ptr<hmoor::Transport> port, SyscallCounts& counts, std::size_t maxRead)
        : port_(std::move(port)), counts_(counts), maxRead_(maxRead) {}

    long read(std::uint8_t* data, std::size_t size) override {
        ++counts_.reads;
        return port_->read(data, maxRead_ == 0 ? size : std::min(size, maxRead_));
    }
    long write(const std::uint8_t* data, std::size_t size) override {
        ++counts_.writes;
        return port_->write(data, size);
    }

private:
    std::unique_ptr<hmoor::Transport> port_;
    SyscallCounts& counts_;
    std::size_t maxRead_;
};

// The 20 ms pacing of the command is not what is measured here.
class NoPacing final : public hmoor::Timing {
public:
    std::int64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int) override {}
};

hmoorsim::RecorderState recorderWithData(std::size_t bytes) {
    hmoorsim::RecorderState recorderState;
    hmoorsim::Measurement measurement;
    std::vector<std::uint16_t> intervals(bytes / 2);
    for (std::size_t i = 0; i < intervals.size(); ++i)
        intervals[i] = static_cast<std::uint16_t>(600 + i % 400);
    measurement.data = hmoorsim::rrData(intervals);
    recorderState.measurements.push_back(measurement);
    return recorderState;
}

hmoor::PortLister onlyPort(const hmoorsim::PtyRecorder& recorder) {
    return [&](std::vector<std::string>& paths) {
        paths = {recorder.portPath()};
        return 0;
    };
}

// A driver on the recorder's port whose reads and writes land in `counts`; a read takes at most
// maxRead bytes (0: no limit).
hmoor::Driver countingDriver(const hmoorsim::PtyRecorder& recorder, hmoor::Timing& timing,
                             SyscallCounts& counts, std::size_t maxRead) {
    return hmoor::Driver(
        onlyPort(recorder),
        [&counts, maxRead](const std::string& path) -> std::unique_ptr<hmoor::Transport> {
            auto port = hmoor::TermiosPort::open(path);
            return port ? std::make_unique<CountingPort>(std::move(port), counts, maxRead) : nullptr;
        },
        timing);
}

// A buffer for measurement 1 once the driver has found the recorder and read the measurement's
// information; empty when it could not.
std::vector<std::uint8_t> bufferForFirstMeasurement(hmoor::Driver& driver) {
    int count = 0;
    MeasurementInfoBlock info{};
    if (driver.getDeviceCount(&count) != 0 || driver.getMeasurementInfo(1, &info) != 0 ||
        info.dataLength <= 0)
        return {};
    return std::vector<std::uint8_t>(static_cast<std::size_t>(info.dataLength));
}

void readOneMegabyte(benchmark::State& state) {
    hmoorsim::PtyRecorder recorder(recorderWithData(kDataBytes));
    SyscallCounts counts;
    NoPacing timing;
    hmoor::Driver driver = countingDriver(recorder, timing, counts, static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> buffer = bufferForFirstMeasurement(driver);
    if (buffer.empty()) {
        state.SkipWithError("simulated recorder not found");
        return;
    }

    counts = {};
    for (auto _ : state) {
        void* destination = buffer.data();
        if (driver.getMeasurementData(1, &destination) != 0) {
            state.SkipWithError("data read failed");
            return;
        }
    }
    const double kilobytes = static_cast<double>(state.iterations()) * kDataBytes / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataBytes));
    state.counters["syscalls_per_KB"] = static_cast<double>(counts.reads + counts.writes) / kilobytes;
    state.counters["reads_per_KB"] = static_cast<double>(counts.reads) / kilobytes;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void readAtLinkRate(benchmark::State& state) {
    constexpr std::size_t kPacedBytes = 128 * 1024;
    constexpr double kLinkBytesPerSecond = 460800 / 10.0;
    constexpr std::size_t kFramingBytes = 6 + 11 + 3; // marker, SIZE header, end
    hmoorsim::PtyRecorder recorder(recorderWithData(kPacedBytes));
    hmoorsim::Faults paced;
    paced.pacedAtLinkRate = true;
    recorder.setFaults(paced);
    // Real waits: whatever the driver sleeps is part of how it reads.
    hmoor::SystemTiming timing;
    SyscallCounts counts;
    hmoor::Driver driver = countingDriver(recorder, timing, counts, 0);
    std::vector<std::uint8_t> buffer = bufferForFirstMeasurement(driver);
    if (buffer.empty()) {
        state.SkipWithError("simulated recorder not found");
        return;
    }

    double cpuSeconds = 0;
    counts = {};
    for (auto _ : state) {
        void* destination = buffer.data();
        const double before = threadCpuSeconds();
        if (driver.getMeasurementData(1, &destination) != 0) {
            state.SkipWithError("data read failed");
            return;
        }
        cpuSeconds += threadCpuSeconds() - before;
    }
    const double linkSeconds =
        static_cast<double>(state.iterations()) * (kPacedBytes + kFramingBytes) / kLinkBytesPerSecond;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPacedBytes));
    state.counters["link_s"] = linkSeconds / static_cast<double>(state.iterations());
    state.counters["cpu_share_of_link_pct"] = 100.0 * cpuSeconds / linkSeconds;
    state.counters["reads_per_KB"] =
        static_cast<double>(counts.reads) / (static_cast<double>(state.iterations()) * kPacedBytes / 1024.0);
}

} // namespace

BENCHMARK(readOneMegabyte)->ArgName("max_read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readAtLinkRate)->Iterations(3)->Unit(benchmark::kMillisecond);
