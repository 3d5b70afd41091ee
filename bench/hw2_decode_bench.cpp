// Receiving and decoding a day-long HW2 data stream: beats with time marks and accelerometer
// samples at 50 Hz. Reports the rate in MB/s of stream bytes and the transport reads per MB.
// The in-memory runs also time a plain memcpy of the same stream bytes in every iteration and
// print decode time over memcpy time (memcpy_ratio), so machine load affects both alike.
#include "Commands.h"
#include "Devices.h"
#include "Operations.h"
#include "StreamDecoder.h"
#include "simulators/hw2/Recorder.h"
#include "simulators/hw2/Simulator.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr int kDayOfBeats = 24 * 3600 * 1000 / 800;
constexpr size_t kPacket = 64;

hw2sim::RecordingPlan dayPlan(bool fourteenBit) {
    hw2sim::RecordingPlan plan;
    plan.beats = kDayOfBeats;
    plan.sampleIntervalUs = 20000;
    plan.fourteenBit = fourteenBit;
    plan.driftPpm = 50;
    return plan;
}

// The USB packets a recorder sends for a record stream: data blocks, then the short end block.
const std::vector<uint8_t>& dayStreamPackets(bool fourteenBit) {
    static std::map<bool, std::vector<uint8_t>> cache;
    auto& packets = cache[fourteenBit];
    if (packets.empty()) {
        const auto records = hw2sim::buildRecording(dayPlan(fourteenBit)).bytes();
        const size_t blocks = (records.size() + 61) / 62;
        packets.assign(blocks * kPacket, 0xFF);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t* block = &packets[b * kPacket];
            block[0] = '7';
            block[1] = b + 1 == blocks ? 2 : 0;
            const size_t n = std::min<size_t>(62, records.size() - b * 62);
            std::memcpy(block + 2, records.data() + b * 62, n);
        }
        packets.insert(packets.end(), {'8', 0});
    }
    return packets;
}

// Hands out packets as a bulk transfer does: until the buffer is full or a short packet came.
class MemoryConnection final : public hw2::Connection {
public:
    explicit MemoryConnection(const std::vector<uint8_t>& packets) : packets_(packets) {}

    bool write(const uint8_t*, size_t, int) override { return true; }

    hw2::ReadEnd read(uint8_t* buffer, size_t capacity, size_t& received, int) override {
        received = 0;
        while (at_ < packets_.size() && received + kPacket <= capacity) {
            const size_t n = std::min(kPacket, packets_.size() - at_);
            std::memcpy(buffer + received, packets_.data() + at_, n);
            received += n;
            at_ += n;
            if (n < kPacket) {
                break;
            }
        }
        return received > 0 ? hw2::ReadEnd::Complete : hw2::ReadEnd::TimedOut;
    }

private:
    const std::vector<uint8_t>& packets_;
    size_t at_ = 0;
};

void reportRates(benchmark::State& state, size_t streamBytes, size_t readsPerRun) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * streamBytes));
    state.counters["stream_MB"] = static_cast<double>(streamBytes) / 1e6;
    state.counters["reads_per_MB"] =
        static_cast<double>(readsPerRun) / (static_cast<double>(streamBytes) / 1e6);
}

using Seconds = std::chrono::duration<double>;

template <typename Work> Seconds timed(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - start;
}

// Runs `decode` as the measured work of each iteration and, beside it, a memcpy of `bytes`
// into a buffer touched beforehand; reports the memcpy rate and decode time over memcpy time.
template <typename Decode>
void timeBesideMemcpy(benchmark::State& state, const std::vector<uint8_t>& bytes, Decode decode) {
    std::vector<uint8_t> copy(bytes.size(), 0);
    Seconds decodeTotal{0};
    Seconds memcpyTotal{0};
    for (auto _ : state) {
        memcpyTotal += timed([&] {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::ClobberMemory();
        });
        const Seconds decodeTime = timed([&] { decode(); });
        decodeTotal += decodeTime;
        state.SetIterationTime(decodeTime.count());
    }
    state.counters["memcpy_MBps"] =
        static_cast<double>(state.iterations() * bytes.size()) / 1e6 / memcpyTotal.count();
    state.counters["memcpy_ratio"] = decodeTotal / memcpyTotal;
}

void BM_ReceiveAndDecodeDay(benchmark::State& state) {
    const bool fourteenBit = state.range(0) == 14;
    const auto& packets = dayStreamPackets(fourteenBit);
    size_t reads = 0;
    timeBesideMemcpy(state, packets, [&] {
        MemoryConnection connection(packets);
        hw2::StreamDecoder decoder(20000);
        hw2::StreamStats stats;
        if (!hw2::receiveDataStream(connection, size_t{1} << 30, decoder, &stats)) {
            state.SkipWithError("stream did not end");
            return;
        }
        auto decoded = decoder.take();
        benchmark::DoNotOptimize(decoded.acc.data());
        reads = stats.reads;
    });
    reportRates(state, packets.size(), reads);
}
BENCHMARK(BM_ReceiveAndDecodeDay)->Arg(8)->Arg(14)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodeDayRecords(benchmark::State& state) {
    const auto records = hw2sim::buildRecording(dayPlan(state.range(0) == 14)).bytes();
    timeBesideMemcpy(state, records, [&] {
        auto decoded = hw2::decodeRecordStream(20000, records);
        benchmark::DoNotOptimize(decoded.acc.data());
    });
    reportRates(state, records.size(), 0);
}
BENCHMARK(BM_DecodeDayRecords)->Arg(8)->Arg(14)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole download through the driver's simulator backend and a simulated recorder.
void BM_DownloadDayFromSimulator(benchmark::State& state) {
    char folder[] = "/tmp/hw2-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    hw2sim::Simulator simulator;
    simulator.addRecorder("HW2BENCH0001")->addMeasurement(hw2sim::makeMeasurement(1, dayPlan(false)));
    simulator.start(std::string(folder) + "/sim.sock");
    setenv("HW2_SIMULATOR_SOCKET", simulator.socketPath().c_str(), 1);
    const size_t streamBytes = dayStreamPackets(false).size();
    size_t reads = 0;
    for (auto _ : state) {
        auto device = hw2::openDeviceByIndex(0);
        const auto list = device ? hw2::cmdListMeasurements(device->connection()) : std::nullopt;
        if (!list || list->empty()) {
            state.SkipWithError("no measurement listed");
            break;
        }
        hw2::Packet request = hw2::request(hw2::kCmdDataRequest);
        request[1] = 1, request[2] = 0, request[3] = 0, request[4] = 0;
        auto& connection = device->connection();
        size_t got = 0;
        uint8_t reply[64];
        connection.write(request.data(), request.size(), 3000);
        connection.read(reply, sizeof reply, got, 3000);
        request[0] = hw2::kCmdDataStart;
        request[1] = 2;
        connection.write(request.data(), request.size(), 3000);
        hw2::StreamDecoder decoder(20000);
        hw2::StreamStats stats;
        if (!hw2::receiveDataStream(connection, size_t{1} << 30, decoder, &stats)) {
            state.SkipWithError("stream did not end");
            break;
        }
        auto decoded = decoder.take();
        benchmark::DoNotOptimize(decoded.acc.data());
        reads = stats.reads;
    }
    reportRates(state, streamBytes, reads);
    unsetenv("HW2_SIMULATOR_SOCKET");
    simulator.stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DownloadDayFromSimulator)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
