// Reads 1 MB of measurement data from the simulated first-generation recorder through the
// driver's real termios port and framing, and reports the driver thread's CPU time and its
// system calls per KB (counted by a wrapper around the port). Argument: the largest read the
// port may do at once, 0 for no limit (1 is the one-byte-per-read form).
#include "hmoordrv/Driver.h"
#include "hmoordrv/TermiosPort.h"
#include "simulators/hmoor/PtyRecorder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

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

void readOneMegabyte(benchmark::State& state) {
    hmoorsim::RecorderState recorderState;
    hmoorsim::Measurement measurement;
    std::vector<std::uint16_t> intervals(kDataBytes / 2);
    for (std::size_t i = 0; i < intervals.size(); ++i)
        intervals[i] = static_cast<std::uint16_t>(600 + i % 400);
    measurement.data = hmoorsim::rrData(intervals);
    recorderState.measurements.push_back(measurement);
    hmoorsim::PtyRecorder recorder(recorderState);

    SyscallCounts counts;
    const auto maxRead = static_cast<std::size_t>(state.range(0));
    NoPacing timing;
    hmoor::Driver driver(
        [&](std::vector<std::string>& paths) {
            paths = {recorder.portPath()};
            return 0;
        },
        [&](const std::string& path) -> std::unique_ptr<hmoor::Transport> {
            auto port = hmoor::TermiosPort::open(path);
            return port ? std::make_unique<CountingPort>(std::move(port), counts, maxRead) : nullptr;
        },
        timing);
    int count = 0;
    MeasurementInfoBlock info{};
    if (driver.getDeviceCount(&count) != 0 || driver.getMeasurementInfo(1, &info) != 0) {
        state.SkipWithError("simulated recorder not found");
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(info.dataLength));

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

} // namespace

BENCHMARK(readOneMegabyte)->ArgName("max_read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
