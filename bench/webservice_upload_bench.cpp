// A day-long measurement set through each stage of the upload: packing, compression, base64,
// the whole encoding, and a full createMeasurements round trip against the loopback service
// (which decodes every series) over HTTP and HTTPS.
#include "recorders/IbiDataElement.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"
#include "webservice/MeasurementEncoding.h"
#include "webservice/WSApi.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kDaySeconds = 24 * 3600;
constexpr int kAccHz = 25;

// One 24-hour log: a beat a second and 25 Hz 16-bit accelerometer samples.
const IbiDataElement& dayLog() {
    static const IbiDataElement log = [] {
        IbiDataElement l;
        std::mt19937 random(1);
        l.start = TDateTime::encode(2024, 3, 1, 8);
        l.rr->resize(kDaySeconds);
        for (auto& rr : *l.rr)
            rr = static_cast<std::uint16_t>(800 + random() % 400);
        l.acc16bit = true;
        l.gScale = 8;
        l.accInterval = 1.0 / kAccHz;
        l.acc16Samples->resize(static_cast<std::size_t>(kDaySeconds) * kAccHz);
        int x = 0;
        for (auto& s : *l.acc16Samples) {
            x += static_cast<int>(random() % 7) - 3; // a slowly wandering signal, as worn recorders give
            s = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(1000 + random() % 50),
                 static_cast<std::int16_t>(random() % 200)};
        }
        return l;
    }();
    return log;
}

std::size_t packedBytes() {
    return dayLog().rr->size() * 2 + dayLog().acc16Samples->size() * 6;
}

void BM_pack(benchmark::State& state) {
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

void BM_encodeMeasurements(benchmark::State& state) {
    const std::vector<IbiDataElement> logs{dayLog()};
    std::size_t textBytes = 0;
    for (auto _ : state) {
        std::vector<ns3__Measurement*> measurements;
        encodeMeasurements(measurements, nullptr, 1, 2, logs);
        textBytes = measurements[0]->rriData.size();
        for (const auto& item : *measurements[0]->series)
            textBytes += item.series.size();
        freeMeasurements(measurements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packedBytes()));
    state.counters["base64_MB"] = static_cast<double>(textBytes) / 1e6;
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
BENCHMARK(BM_encodeMeasurements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_createMeasurements_loopback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
