// A day-long measurement set through each stage of the upload: packing, compression, base64,
// the whole encoding beside libdeflate alone at the program's level 6 (the library the program
// compresses with) and beside zlib's compress (its default level 6) on the same bytes, and a full
// createMeasurements round trip against the loopback service (which decodes every
// series) over HTTP and HTTPS.
#include "day_recording.h"
#include "records/IbiDataElement.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"
#include "webservice/MeasurementEncoding.h"
#include "webservice/WSApi.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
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

// The day's four series as the program packs them: RR, then the axes x, y, z.
std::vector<ByteBuffer> packedDay() {
    std::vector<ByteBuffer> series{packRrSeries(*dayLog().rr)};
    for (char axis : {'x', 'y', 'z'})
        series.push_back(packAccelerationAxis16(*dayLog().acc16Samples, axis));
    return series;
}

// The strongest baseline: libdeflate alone at the program's level on the same packed bytes, with
// one compressor and output buffers made once and already touched, so nothing but compression is
// timed.
class LibdeflateAlone {
public:
    explicit LibdeflateAlone(const std::vector<ByteBuffer>& packed)
        : packed_(packed), compressor_(libdeflateCompressor(kProgramLevel)) {
        for (const ByteBuffer& series : packed_)
            streams_.emplace_back(libdeflate_zlib_compress_bound(compressor_.get(), series.size()), 0);
        compress();
    }

    // Compresses every series; returns the stream bytes of the day.
    std::size_t compress() {
        std::size_t total = 0;
        for (std::size_t i = 0; i < packed_.size(); ++i)
            total += compress(i);
        return total;
    }

    // The stream of one series.
    ByteBuffer stream(std::size_t series) {
        const std::size_t length = compress(series);
        return ByteBuffer(streams_[series].begin(), streams_[series].begin() + std::ptrdiff_t(length));
    }

private:
    std::size_t compress(std::size_t series) {
        const ByteBuffer& in = packed_[series];
        ByteBuffer& out = streams_[series];
        const std::size_t length =
            libdeflate_zlib_compress(compressor_.get(), in.data(), in.size(), out.data(), out.size());
        if (length == 0)
            throw std::runtime_error("libdeflate failed");
        return length;
    }

    const std::vector<ByteBuffer>& packed_;
    Compressor compressor_;
    std::vector<ByteBuffer> streams_;
};

// Whether the program sends exactly libdeflate's streams of the day, so that the baseline does the
// program's compression and nothing less.
bool programSendsLibdeflatesStreams(LibdeflateAlone& libdeflate) {
    const std::vector<IbiDataElement> logs{dayLog()};
    std::vector<ns3__Measurement*> measurements;
    encodeMeasurements(measurements, nullptr, 1, 2, logs);
    std::vector<std::string> texts{measurements[0]->rriData};
    for (const auto& item : *measurements[0]->series)
        texts.push_back(item.series);
    freeMeasurements(measurements);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const ByteBuffer stream = libdeflate.stream(i);
        if (texts[i] != encodeBase64String(stream.data(), stream.size()))
            return false;
    }
    return true;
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

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work> double cpuSeconds(Work&& work, std::size_t& bytes) {
    const double start = threadCpuSeconds();
    bytes = work();
    return threadCpuSeconds() - start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The program's whole encoding of the day (packing, compression, base64, message objects, freeing)
// against libdeflate alone on the same packed bytes, in turns of order on the thread's CPU clock,
// and zlib's compress with base64 after each pair. The ratios are of the medians.
void BM_encodeDay(benchmark::State& state) {
    const std::vector<ByteBuffer> packed = packedDay();
    LibdeflateAlone libdeflate(packed);
    if (!programSendsLibdeflatesStreams(libdeflate)) {
        state.SkipWithError("the program does not send libdeflate's level-6 streams");
        return;
    }
    std::vector<double> program, alone, zlib;
    std::size_t textBytes = 0, streamBytes = 0, zlibTextBytes = 0;
    for (auto _ : state) {
        const bool programFirst = program.size() % 2 == 0;
        if (programFirst)
            program.push_back(cpuSeconds(encodeWithTheProgram, textBytes));
        alone.push_back(cpuSeconds([&] { return libdeflate.compress(); }, streamBytes));
        if (!programFirst)
            program.push_back(cpuSeconds(encodeWithTheProgram, textBytes));
        zlib.push_back(cpuSeconds(encodeWithZlib, zlibTextBytes));
        state.SetIterationTime(program.back());
    }
    const double ratio = median(program) / median(alone);
    std::printf("ratio: upload encoding of a day / libdeflate level 6 alone on the same bytes = %.2fx "
                "(CPU medians %.0f / %.0f ms, %zu pairs)\n",
                ratio, median(program) * 1e3, median(alone) * 1e3, program.size());
    std::printf("ratio: zlib compress level 6 with base64 / upload encoding of a day = %.2fx\n",
                median(zlib) / median(program));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packedBytes()));
    state.counters["program_cpu_ms"] = median(program) * 1e3;
    state.counters["libdeflate_cpu_ms"] = median(alone) * 1e3;
    state.counters["zlib6_cpu_ms"] = median(zlib) * 1e3;
    state.counters["program_vs_libdeflate"] = ratio;
    state.counters["zlib6_vs_program"] = median(zlib) / median(program);
    state.counters["base64_MB"] = static_cast<double>(textBytes) / 1e6;
    state.counters["stream_MB"] = static_cast<double>(streamBytes) / 1e6;
    state.counters["zlib6_base64_MB"] = static_cast<double>(zlibTextBytes) / 1e6;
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
BENCHMARK(BM_encodeDay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_createMeasurements_loopback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
