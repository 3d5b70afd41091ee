/*
 * Times how TCommon turns gaps into RR series and how its shared clock behaves under several
 * threads. The gap benchmarks build a fresh series in each iteration, so growth of the storage is
 * part of the cost unless it was reserved. The clock benchmarks share one static object among
 * their threads, so calls to now() meet each other and, in two of them, a writer.
 */
#include "shell/common/TCommon.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// Gaps as a merge or a file reader meets them: mostly below 65535, some pauses of minutes.
std::vector<std::int64_t> mixedGaps(std::size_t count) {
    // The fixed seed gives the same gaps on every call, so the runs with and without reserve are
    // comparable.
    std::mt19937 generator(42);
    std::uniform_int_distribution<std::int64_t> beat(300, 2000);
    std::uniform_int_distribution<std::int64_t> pause(65535, 600000);
    std::vector<std::int64_t> gaps(count);
    for (std::size_t i = 0; i < count; ++i)
        gaps[i] = i % 100 == 0 ? pause(generator) : beat(generator);
    return gaps;
}

void BM_AppendRrGap_MillionMixed(benchmark::State& state) {
    const auto gaps = mixedGaps(1000000);
    const bool reserve = state.range(0) != 0;
    for (auto _ : state) {
        TCommon::RrSeries rr;
        // Room for two elements per gap, since a gap too long for one 16-bit value takes several.
        if (reserve)
            rr.reserve(gaps.size() * 2);
        for (std::int64_t gap : gaps)
            TCommon::appendRrGap(gap, rr);
        benchmark::DoNotOptimize(rr.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(gaps.size()));
}
BENCHMARK(BM_AppendRrGap_MillionMixed)->Arg(0)->Arg(1)->ArgNames({"reserve"})->Unit(benchmark::kMillisecond);

void BM_AppendRrGap_OneHugeGap(benchmark::State& state) {
    // LL keeps the product in 64 bits: 65,535,000,017 would overflow a 32-bit int.
    const std::int64_t gap = 65535LL * 1000000 + 17; // a million fillers and the rest
    for (auto _ : state) {
        TCommon::RrSeries rr;
        TCommon::appendRrGap(gap, rr);
        benchmark::DoNotOptimize(rr.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000001);
}
BENCHMARK(BM_AppendRrGap_OneHugeGap)->Unit(benchmark::kMillisecond);

void BM_TCommonNow(benchmark::State& state) {
    static TCommon shared;
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.now());
}
BENCHMARK(BM_TCommonNow)->ThreadRange(1, 8)->UseRealTime();

// The reference clock's own cost: a local clock that costs nothing, so the lock shows.
void BM_TCommonNowFixedLocalClock(benchmark::State& state) {
    static TCommon shared([] { return TDateTime(45000.5); });
    for (auto _ : state) {
        // Run alone, thread 0 reads, or now() would go unmeasured; with 2 to 8 threads it only
        // writes.
        if (state.thread_index() == 0 && state.threads() > 1)
            shared.setReferenceTime(TDateTime(45001.0));
        else
            benchmark::DoNotOptimize(shared.now());
    }
}
BENCHMARK(BM_TCommonNowFixedLocalClock)->ThreadRange(1, 8)->UseRealTime();

void BM_TCommonNowWithWriter(benchmark::State& state) {
    static TCommon shared;
    for (auto _ : state) {
        if (state.thread_index() == 0)
            shared.setReferenceTime(TDateTime::now());
        else
            benchmark::DoNotOptimize(shared.now());
    }
}
// Starts at two threads because thread 0 never reads.
BENCHMARK(BM_TCommonNowWithWriter)->ThreadRange(2, 8)->UseRealTime();

} // namespace
