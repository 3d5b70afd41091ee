// A day-long measurement set through each stage of the upload: packing, compression, base64,
// the whole encoding beside the same pipeline with libdeflate at the program's level 6 (the library
// the program compresses with) and with zlib's compress (its default level 6) on the same bytes,
// and a full createMeasurements round trip against the loopback service (which decodes every
// series) over HTTP and HTTPS.
#include "day_recording.h"
#include "records/IbiDataElement.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"
#include "webservice/MeasurementEncoding.h"
#include "webservice/WSApi.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>
#include <zlib.h>

namespace {

std::size_t packedBytes() {
    return dayLog().rr->size() * 2 + dayLog().acc16Samples->size() * 6;
}

void BM_pack(benchmark::State& state) {
    dayLog(); // made once, outside the timing
    for (auto _ : state) {
        benchmark::DoNotOptimize(packRrSeries(*dayLog().rr));
        for (char axis : {'x', 'y', 'z'})
            benchmark::DoNotOptimize(packAccelerationAxis16(*dayLog().acc16Samples, axis));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packedBytes()));
}

void BM_compress(benchmark::State& state) {
    const ByteBuffer packed = packAccelerationAxis16(*dayLog().acc16Samples, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(compressBuffer(packed.data(), packed.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size()));
    state.SetLabel("one axis");
}

void BM_base64(benchmark::State& state) {
    const ByteBuffer packed = packAccelerationAxis16(*dayLog().acc16Samples, 'x');
    const ByteBuffer compressed = compressBuffer(packed.data(), packed.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeBase64String(compressed.data(), compressed.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * compressed.size()));
}

// The baseline: the same packed series, each compressed by zlib's compress (level 6) into a buffer
// of compressBound's size, and encoded.
std::size_t encodeWithZlib() {
    std::size_t textBytes = 0;
    auto encode = [&](const ByteBuffer& packed) {
        uLongf length = compressBound(static_cast<uLong>(packed.size()));
        ByteBuffer compressed(length);
        if (compress(compressed.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
            throw std::runtime_error("zlib failed");
        textBytes += encodeBase64String(compressed.data(), length).size();
    };
    encode(packRrSeries(*dayLog().rr));
    for (char axis : {'x', 'y', 'z'})
        encode(packAccelerationAxis16(*dayLog().acc16Samples, axis));
    return textBytes;
}

// The level the program's encoder compresses with; BM_encodeDay checks that libdeflate at this
// level writes exactly the program's stream, so the baseline cannot drift from the program.
constexpr int kProgramLevel = 6;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

Compressor libdeflateCompressor(int level) {
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        throw std::runtime_error("libdeflate could not make a compressor");
    return compressor;
}

ByteBuffer compressWithLibdeflate(libdeflate_compressor* compressor, const ByteBuffer& packed) {
    ByteBuffer compressed(libdeflate_zlib_compress_bound(compressor, packed.size()));
    const std::size_t length =
        libdeflate_zlib_compress(compressor, packed.data(), packed.size(), compressed.data(), compressed.size());
    if (length == 0)
        throw std::runtime_error("libdeflate failed");
    compressed.resize(length);
    return compressed;
}

// The strongest baseline: the same packed series compressed by libdeflate itself at the program's
// level (one compressor for the day, as the program keeps one) and encoded.
std::size_t encodeWithLibdeflate(int level) {
    const Compressor compressor = libdeflateCompressor(level);
    std::size_t textBytes = 0;
    auto encode = [&](const ByteBuffer& packed) {
        const ByteBuffer compressed = compressWithLibdeflate(compressor.get(), packed);
        textBytes += encodeBase64String(compressed.data(), compressed.size()).size();
    };
    encode(packRrSeries(*dayLog().rr));
    for (char axis : {'x', 'y', 'z'})
        encode(packAccelerationAxis16(*dayLog().acc16Samples, axis));
    return textBytes;
}

bool libdeflateWritesTheProgramsStream(int level) {
    const ByteBuffer packed = packAccelerationAxis16(*dayLog().acc16Samples, 'x');
    return compressWithLibdeflate(libdeflateCompressor(level).get(), packed) ==
           compressBuffer(packed.data(), packed.size());
}

std::size_t encodeWithTheProgram() {
    const std::vector<IbiDataElement> logs{dayLog()};
    std::vector<ns3__Measurement*> measurements;
    encodeMeasurements(measurements, nullptr, 1, 2, logs);
    std::size_t textBytes = measurements[0]->rriData.size();
    for (const auto& item : *measurements[0]->series)
        textBytes += item.series.size();
    freeMeasurements(measurements);
    return textBytes;
}

// Wall time, and the calling thread's processor time, which a loaded machine does not stretch.
struct Timing {
    double wall = 0, cpu = 0;
    Timing& operator+=(const Timing& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Encode> Timing timed(Encode&& encode, std::size_t& textBytes) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    textBytes = encode();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCpuSeconds() - cpuStart};
}

// The program's encoding of the day, timed beside the libdeflate and zlib baselines in each
// iteration, so that the ratios compare runs under the same machine load. The reported time is the
// program's; both streams begin 78 9C.
void BM_encodeDay(benchmark::State& state) {
    if (!libdeflateWritesTheProgramsStream(kProgramLevel)) {
        state.SkipWithError("libdeflate at the baseline's level does not write the program's stream");
        return;
    }
    Timing program, libdeflate, zlib;
    std::size_t programBytes = 0, libdeflateBytes = 0, zlibBytes = 0;
    for (auto _ : state) {
        const Timing once = timed(encodeWithTheProgram, programBytes);
        state.SetIterationTime(once.wall);
        program += once;
        libdeflate += timed([] { return encodeWithLibdeflate(kProgramLevel); }, libdeflateBytes);
        zlib += timed(encodeWithZlib, zlibBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packedBytes()));
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = program.cpu / n * 1e3;
    state.counters["libdeflate_ms"] = libdeflate.wall / n * 1e3;
    state.counters["zlib6_ms"] = zlib.wall / n * 1e3;
    // Below 1 when the program's packing and message objects cost more than libdeflate's own call.
    state.counters["x_faster_than_libdeflate"] = libdeflate.wall / program.wall;
    state.counters["x_less_cpu_than_libdeflate"] = libdeflate.cpu / program.cpu;
    state.counters["x_faster_than_zlib6"] = zlib.wall / program.wall;
    state.counters["x_less_cpu_than_zlib6"] = zlib.cpu / program.cpu;
    state.counters["base64_MB"] = static_cast<double>(programBytes) / 1e6;
    state.counters["libdeflate_base64_MB"] = static_cast<double>(libdeflateBytes) / 1e6;
    state.counters["zlib6_base64_MB"] = static_cast<double>(zlibBytes) / 1e6;
}

void BM_createMeasurements_loopback(benchmark::State& state) {
    const bool https = state.range(0) != 0;
    const testsupport::TestCertificates& certificates = testsupport::certificates();
    analysis::AnalysisService service(testsupport::sampleServiceData());
    analysis::ServiceOptions options;
    if (https)
        options.certificateFile = certificates.serverPem();
    if (!service.start(options)) {
        state.SkipWithError("service did not start");
        return;
    }
    WSApi api;
    api.initialize();
    api.setServerAddress(QString::fromStdString(service.baseAddress(https ? "localhost" : "127.0.0.1")));
    api.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    api.setCaFileForTests(QString::fromStdString(certificates.caFile()));
    const std::vector<IbiDataElement> logs{dayLog()};
    for (auto _ : state) {
        bool ok = false;
        if (!api.createMeasurements(nullptr, nullptr, nullptr, 1, 2, &ok, &logs) || !ok) {
            state.SkipWithError("upload failed");
            break;
        }
        state.PauseTiming();
        service.withData([](analysis::ServiceData& d) { d.measurements.clear(); });
        state.ResumeTiming();
    }
    const auto requests = service.requests("createMeasurements");
    if (!requests.empty())
        state.counters["request_MB"] = static_cast<double>(requests.back().body.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packedBytes()));
    state.SetLabel(https ? "https" : "http");
    service.stop();
}

} // namespace

BENCHMARK(BM_pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_base64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encodeDay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_createMeasurements_loopback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
