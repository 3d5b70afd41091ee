/*
 * Measures how DataMerger joins ten generated logs: the time, the allocations and the number of
 * series copied rather than shared. The program's global operator new and delete are replaced, and
 * a flag confines the counting to the call of merge(). Each benchmark gives runMerge the pause
 * between logs; it takes cached input from logs(), merges it with a fresh merger in each iteration
 * and reports the last iteration's counts beside the timing.
 */
#include "recorders/DataMerger.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <set>

// Allocations made while a merge runs, counted by the program's operator new.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<std::int64_t> allocationCount{0};
std::atomic<std::int64_t> allocatedBytes{0};
} // namespace

void* operator new(std::size_t size) {
    // The flag is program-wide, so allocations on other threads during merge() count too. The
    // standard operator new[] forwards here; direct malloc calls are not seen.
    if (countAllocations.load(std::memory_order_relaxed)) {
        allocationCount.fetch_add(1, std::memory_order_relaxed);
        allocatedBytes.fetch_add(std::int64_t(size), std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would be taken for a failure here, so a size of 0 asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double accInterval = 0.08; // 12.5 Hz, 16-bit samples

// Ten logs of beatsPerLog beats (600-1000 ms) with accelerometer samples over their whole length,
// pauseMs apart.
const std::vector<IbiDataElement>& logs(std::int64_t beatsPerLog, std::int64_t pauseMs) {
    static std::map<std::pair<std::int64_t, std::int64_t>, std::vector<IbiDataElement>> cache;
    auto& cached = cache[{beatsPerLog, pauseMs}];
    // The lookup inserts an empty vector for a new pair, so empty means not built yet. Map
    // elements keep their address, so references returned earlier survive later insertions.
    if (!cached.empty())
        return cached;
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> beat(600, 1000);
    std::int64_t startMs = TDateTime::encode(2014, 3, 5, 9).toMilliseconds();
    for (int i = 0; i < 10; ++i) {
        IbiDataElement e;
        e.start = TDateTime::fromMilliseconds(startMs);
        e.rr->resize(std::size_t(beatsPerLog));
        for (auto& rr : *e.rr)
            rr = std::uint16_t(beat(generator));
        e.duration = rrSum(*e.rr);
        e.acc16bit = true;
        e.gScale = 8;
        e.accInterval = accInterval;
        e.acc16Samples->assign(std::size_t(double(e.duration) / 1000.0 / accInterval),
                               AccData16bit{1, -2, 3});
        cached.push_back(e);
        startMs += e.duration + pauseMs;
    }
    return cached;
}

std::int64_t seriesBytes(const IbiDataElement& e) {
    return std::int64_t(e.rr->size() * sizeof(std::uint16_t) + e.acc16Samples->size() * sizeof(AccData16bit) +
                        e.acc8Samples->size() * sizeof(AccData8bit));
}

// Output series with samples that are not the input's own.
int seriesCopies(const std::vector<IbiDataElement>& input, const std::vector<IbiDataElement>& output) {
    // Series are told apart by the address of their vector, not by content. One output whose beats
    // and 16-bit samples are both in new vectors counts as 2; empty series are skipped.
    std::set<const void*> inputSeries;
    for (const IbiDataElement& e : input)
        inputSeries.insert({e.rr.get(), e.acc8Samples.get(), e.acc16Samples.get()});
    int copies = 0;
    for (const IbiDataElement& e : output) {
        copies += !e.rr->empty() && !inputSeries.count(e.rr.get());
        copies += !e.acc16Samples->empty() && !inputSeries.count(e.acc16Samples.get());
        copies += !e.acc8Samples->empty() && !inputSeries.count(e.acc8Samples.get());
    }
    return copies;
}

void runMerge(benchmark::State& state, std::int64_t pauseMs) {
    const std::vector<IbiDataElement>& input = logs(state.range(0), pauseMs);
    std::int64_t inputBytes = 0;
    for (const IbiDataElement& e : input)
        inputBytes += seriesBytes(e);
    int copies = 0;
    std::size_t outputs = 0;
    std::int64_t allocations = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        DataMerger merger;
        // TDateTime counts in days: 5/1440 is five minutes, or 300000 ms. The 60000 ms pause lies
        // within it, the 3600000 ms pause beyond.
        merger.limit = TDateTime(5.0 / 1440.0);
        merger.input = input;
        // Reset only after the input is assigned, so that filling the merger is timed but not
        // counted.
        allocationCount = 0;
        allocatedBytes = 0;
        countAllocations = true;
        merger.merge();
        countAllocations = false;
        state.PauseTiming();
        allocations = allocationCount;
        bytes = allocatedBytes;
        copies = seriesCopies(input, merger.output);
        outputs = merger.output.size();
        // Frees the merged series while timing is paused; left to the end of the scope, their
        // release would be timed.
        merger = DataMerger();
        state.ResumeTiming();
    }
    state.counters["outputs"] = double(outputs);
    state.counters["series_copies"] = copies;
    state.counters["allocations"] = double(allocations);
    state.counters["allocated_per_input_byte"] = double(bytes) / double(inputBytes);
    state.SetBytesProcessed(state.iterations() * inputBytes);
    state.SetComplexityN(state.range(0));
}

// One run of ten: every pause is within the limit.
void BM_MergeTenLogsIntoOne(benchmark::State& state) {
    runMerge(state, 60000);
}
// Between its two ends the range takes powers of the multiplier: 62500, 65536, 131072, 262144 and
// 500000 beats.
BENCHMARK(BM_MergeTenLogsIntoOne)
    ->RangeMultiplier(2)
    ->Range(62500, 500000)
    ->ArgName("beats_per_log")
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Ten logs kept apart: the output shares every series with the input.
void BM_MergeTenLogsKeptApart(benchmark::State& state) {
    runMerge(state, 3600000);
}
BENCHMARK(BM_MergeTenLogsKeptApart)->Arg(500000)->ArgName("beats_per_log")->Unit(benchmark::kMicrosecond);

} // namespace
