// The plug-in's costly steps on a day of data (beats around 800 ms, 16-bit samples at 50 Hz),
// each against a baseline timed in the same run:
//   element map (RR and three axes laid out, compressed, base64) vs compressing the raw bytes only
//   with the same zlib call;
//   CSV text (to_chars into one buffer) vs one snprintf per row;
//   merging ten records into one vs copying their series once.
#include "Plugin/ExportFiles.h"
#include "Plugin/RrDataMerger.h"
#include "Plugin/SeriesAnswer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <zlib.h>

using namespace plugin;

namespace {

constexpr double kInterval = 0.02;

RrDataRecord record(std::int64_t start, std::size_t beats) {
    RrDataRecord r;
    r.startTime = start;
    r.accDataIs16bit = true;
    r.accSampling = kInterval;
    r.rr->reserve(beats);
    for (std::size_t i = 0; i < beats; ++i) {
        r.rr->push_back(static_cast<std::uint16_t>(770 + (i * 37) % 61));
        r.duration += r.rr->back();
    }
    const auto samples = static_cast<std::size_t>(r.duration / 20);
    r.acc16->reserve(samples);
    for (std::size_t i = 0; i < samples; ++i)
        r.acc16->push_back({static_cast<std::int16_t>(i % 400 - 200), static_cast<std::int16_t>(i % 50),
                            static_cast<std::int16_t>(1000 - i % 7)});
    return r;
}

const RrDataRecord& day() {
    static const RrDataRecord r = record(1394010422000, 24 * 3600 * 1000 / 800);
    return r;
}

// Seconds per call of `work`, the fastest of a few runs.
double secondsPerCall(const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Times `work` (after an untimed `setup`) and reports its time over the baseline's.
void runAgainst(
    benchmark::State& state, const std::function<void()>& work, const std::function<void()>& baseline,
    const char* ratioName, const std::function<void()>& setup = [] {}) {
    const double baselineSeconds = secondsPerCall(baseline);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters[ratioName] = seconds / double(state.iterations()) / baselineSeconds;
}

void BM_ElementMapOfADay(benchmark::State& state) {
    const RrDataRecord& r = day();
    ByteBuffer raw(r.rr->size() * 2 + r.acc16->size() * 6);
    std::memcpy(raw.data(), r.rr->data(), r.rr->size() * 2);
    std::memcpy(raw.data() + r.rr->size() * 2, r.acc16->data(), r.acc16->size() * 6);
    runAgainst(
        state, [&] { benchmark::DoNotOptimize(elementMap(r)); },
        [&] {
            uLongf length = compressBound(static_cast<uLong>(raw.size()));
            const auto stream = std::make_unique_for_overwrite<Bytef[]>(length);
            compress2(stream.get(), &length, raw.data(), static_cast<uLong>(raw.size()),
                      Z_DEFAULT_COMPRESSION);
            benchmark::DoNotOptimize(stream.get());
        },
        "vs_compress_only");
    state.SetBytesProcessed(state.iterations() * std::int64_t(raw.size()));
}
BENCHMARK(BM_ElementMapOfADay)->Unit(benchmark::kMillisecond);

void BM_CsvTextOfADay(benchmark::State& state) {
    const RrDataRecord& r = day();
    const auto rowPerSnprintf = [&] {
        std::string text;
        char row[64];
        long long time = 0;
        for (const AccData16bit& s : *r.acc16) {
            const int n = std::snprintf(row, sizeof row, "%lli;%i;%i;%i\r\n", time, s.x, s.y, s.z);
            text.append(row, static_cast<std::size_t>(n));
            time += 20;
        }
        benchmark::DoNotOptimize(text);
    };
    runAgainst(
        state, [&] { benchmark::DoNotOptimize(csvText(r, "05.03.2014 09:07.02")); }, rowPerSnprintf,
        "vs_snprintf_rows");
    state.SetItemsProcessed(state.iterations() * std::int64_t(r.acc16->size()));
}
BENCHMARK(BM_CsvTextOfADay)->Unit(benchmark::kMillisecond);

void BM_MergeTenRecords(benchmark::State& state) {
    std::vector<RrDataRecord> input;
    std::int64_t start = 1394010422000;
    for (int i = 0; i < 10; ++i) {
        input.push_back(record(start, 10000));
        start += input.back().duration + 2000;
    }
    const auto copyOnce = [&] {
        std::vector<std::uint16_t> rr;
        std::vector<AccData16bit> samples;
        for (const RrDataRecord& r : input) {
            rr.insert(rr.end(), r.rr->begin(), r.rr->end());
            samples.insert(samples.end(), r.acc16->begin(), r.acc16->end());
        }
        benchmark::DoNotOptimize(samples.data());
    };
    RrDataMerger merger;
    // Fresh series each time: the merge appends to the first record's own.
    const auto setup = [&] {
        merger = RrDataMerger();
        merger.limit = 5000;
        for (const RrDataRecord& r : input) {
            RrDataRecord copy = r;
            copy.rr = std::make_shared<std::vector<std::uint16_t>>(*r.rr);
            copy.acc16 = std::make_shared<std::vector<AccData16bit>>(*r.acc16);
            merger.input.push_back(copy);
        }
    };
    const auto merge = [&] {
        merger.merge();
        benchmark::DoNotOptimize(merger.output.size());
    };
    runAgainst(state, merge, copyOnce, "vs_copy_once", setup);
}
BENCHMARK(BM_MergeTenRecords)->Unit(benchmark::kMillisecond);

} // namespace
