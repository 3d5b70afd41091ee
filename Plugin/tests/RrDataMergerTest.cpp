/*
 * Exercises the joining of consecutive RR records through the merger's input, limit, fillBudget
 * and output members. The helpers build records whose duration is the sum of their RR values, so a
 * gap is the second start minus the first start plus duration. Two records join when that gap is
 * above zero, within the limit, and their accelerometer settings agree. The gap is then bridged by
 * RR values that add up to it and by zero samples, within the fill budget. Input and limits are
 * set before merge runs, and the result is read from output afterwards.
 */
#include "Plugin/RrDataMerger.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace plugin;

namespace {

constexpr std::int64_t kTen = 1393927200000; // some morning at 10:00:00.000 UTC

// A record at `start` whose RR values are `beats` intervals of `rr` ms.
RrDataRecord record(std::int64_t start, int beats, std::uint16_t rr = 1000) {
    RrDataRecord r;
    r.startTime = start;
    r.rr->assign(static_cast<std::size_t>(beats), rr);
    // The duration must equal the sum of the RR values, since a record's end is start plus
    // duration: 60 beats of 1000 ms end 60000 ms after start. A mismatch here would shift every
    // gap the tests work out.
    r.duration = std::int64_t(beats) * rr;
    return r;
}

RrDataRecord withSamples8(RrDataRecord r, std::size_t samples, double interval, int gScale = 2) {
    r.acc8->assign(samples, AccData8bit{1, 2, 3});
    // The interval is in seconds here, so 0.02 means 50 samples a second, while
    // accelerometerFillCount takes microseconds.
    r.accSampling = interval;
    r.accGScale = gScale;
    return r;
}

RrDataRecord withSamples16(RrDataRecord r, std::size_t samples, double interval) {
    r.accDataIs16bit = true;
    r.acc16->assign(samples, AccData16bit{-1, -2, -3});
    r.accSampling = interval;
    return r;
}

std::vector<RrDataRecord> mergeAll(std::vector<RrDataRecord> input, std::int64_t limit) {
    RrDataMerger merger;
    merger.input = std::move(input);
    merger.limit = limit;
    merger.merge();
    return merger.output;
}

} // namespace

TEST(RrDataMerger, GapRulesAtTheirBoundaries) {
    // A lasts 60000 ms from 10:00:00.000.
    const RrDataRecord a = record(kTen, 60);
    struct Case {
        const char* name;
        std::int64_t bStart;
        std::int64_t limit;
        bool merged;
    } cases[] = {
        {"gap 5000, limit 5000: equal to the limit merges", kTen + 65000, 5000, true},
        {"gap 5000, limit 4999", kTen + 65000, 4999, false},
        {"gap 1", kTen + 60001, 5000, true},
        {"B starts exactly at A's end", kTen + 60000, 5000, false},
        {"B starts before A's end", kTen + 59000, 5000, false},
        {"B at the far end of time", INT64_MAX, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RrDataMerger merger;
        // For the case at INT64_MAX, B's start plus its 30000 ms would overflow, whereas B's start
        // minus A's end still fits in 64 bits and lies far beyond the limit.
        merger.input = {a, record(c.bStart, 30)};
        merger.limit = c.limit;
        // needsMerge looks at the whole input and canMerge at one pair, so with exactly two
        // records they must agree.
        EXPECT_EQ(merger.needsMerge(), c.merged);
        EXPECT_EQ(merger.canMerge(merger.input[0], merger.input[1]), c.merged);
    }
}

TEST(RrDataMerger, AccelerometerSettingsMustMatch) {
    const auto a = [](auto decorate) { return decorate(record(kTen, 60)); };
    // B starts 1000 ms after A's end, well within the 5000 ms limit, so only the accelerometer
    // settings can decide the outcome.
    const auto b = [](auto decorate) { return decorate(record(kTen + 61000, 30)); };
    const auto none = [](RrDataRecord r) { return r; };
    const auto eight = [](RrDataRecord r) { return withSamples8(r, 3000, 0.02); };
    // Half the samples at twice the interval cover the same 60 s as eight, so the time covered
    // does not explain the refusal.
    const auto eightOtherRate = [](RrDataRecord r) { return withSamples8(r, 1500, 0.04); };
    const auto eightOtherScale = [](RrDataRecord r) { return withSamples8(r, 3000, 0.02, 4); };
    const auto sixteen = [](RrDataRecord r) { return withSamples16(r, 3000, 0.02); };
    struct Case {
        const char* name;
        RrDataRecord first;
        RrDataRecord second;
        bool merged;
    } cases[] = {
        {"neither has samples", a(none), b(none), true},
        {"both 8-bit alike", a(eight), b(eight), true},
        {"both 16-bit alike", a(sixteen), b(sixteen), true},
        {"only one has samples", a(eight), b(none), false},
        {"only the other has samples", a(none), b(eight), false},
        {"different sample interval", a(eight), b(eightOtherRate), false},
        {"different g scale", a(eight), b(eightOtherScale), false},
        {"different width", a(eight), b(sixteen), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RrDataMerger merger;
        merger.limit = 5000;
        EXPECT_EQ(merger.canMerge(c.first, c.second), c.merged);
    }
}

TEST(RrDataMerger, TwoRecordsAcrossAGap) {
    const auto merged = mergeAll({record(kTen, 60), record(kTen + 65000, 30, 900)}, 5000);
    ASSERT_EQ(merged.size(), 1u);
    const RrDataRecord& m = merged[0];
    EXPECT_EQ(m.startTime, kTen);
    std::vector<std::uint16_t> expected(60, 1000);
    // The 5000 ms gap becomes one RR value between the two series, as it fits in 16 bits.
    expected.push_back(5000);
    expected.insert(expected.end(), 30, 900);
    EXPECT_EQ(*m.rr, expected);
    EXPECT_EQ(m.duration, 65000 + 27000);
    // The joined series must still add up to the duration: 60000 + 5000 + 27000 = 92000 ms.
    // Without the filler value, every beat of B would sit 5000 ms too early on a time axis summed
    // from RR values.
    EXPECT_EQ(std::accumulate(m.rr->begin(), m.rr->end(), std::int64_t(0)), m.duration);
}

TEST(RrDataMerger, GapFillers) {
    struct Case {
        std::int64_t gap;
        std::vector<std::uint16_t> fill;
    } cases[] = {
        {0, {}},
        {-5, {}},
        {1, {1}},
        {65534, {65534}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {131070, {65535, 65535}},
        {200000, {65535, 65535, 65535, 3395}},
    };
    // RR values are 16-bit, so a longer gap is split into as many 65535s as fit, then the rest:
    // 200000 - 3 x 65535 = 3395. An exact multiple such as 131070 gets no trailing zero, and a gap
    // of zero or less gives no filler.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(rrGapFill(c.gap), c.fill);
    }
    // A 200000 ms gap inside a merge.
    const auto merged = mergeAll({record(kTen, 2), record(kTen + 2000 + 200000, 1)}, 300000);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(*merged[0].rr, (std::vector<std::uint16_t>{1000, 1000, 65535, 65535, 65535, 3395, 1000}));
}

TEST(RrDataMerger, ChainsBecomeOneRecordAndOthersPassUnchanged) {
    const RrDataRecord first = record(kTen, 60);
    const RrDataRecord second = record(kTen + 62000, 60);
    const RrDataRecord third = record(kTen + 124000, 60);
    const RrDataRecord far = record(kTen + 600000, 10);
    // Each of the first three ends 2000 ms before the next starts, so the joined record has to be
    // compared again with its successor. The chain ends 184000 ms after kTen and far starts 416000
    // ms later, beyond the limit.
    const auto merged = mergeAll({first, second, third, far}, 5000);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].startTime, kTen);
    EXPECT_EQ(merged[0].duration, 184000);
    // Three times 60 beats plus one filler value for each of the two gaps.
    EXPECT_EQ(merged[0].rr->size(), 182u);
    EXPECT_EQ(merged[1].startTime, far.startTime);
    // The handles are compared here, not the values behind them, so an equal copy of the series
    // would not be enough.
    EXPECT_EQ(merged[1].rr, far.rr) << "a record that merges with nothing keeps its series";

    // far lasts 10000 ms, so the second record starts 6000 ms after its end, over the limit of
    // 5000.
    const auto alone = mergeAll({far, record(far.startTime + 10000 + 6000, 5)}, 5000);
    EXPECT_EQ(alone.size(), 2u);
}

TEST(RrDataMerger, AccelerometerGapIsFilledWithZeroSamples) {
    // A: 60000 ms with 3000 samples at 0.02 s; B starts 5000 ms after A's end, lasts 30000 ms
    // with 1500 samples: T = 30 + 60 + 5 = 95 s, F = 95 - 4500 x 0.02 = 5 s, so 250 zero samples.
    const RrDataRecord a = withSamples8(record(kTen, 60), 3000, 0.02);
    const RrDataRecord b = withSamples8(record(kTen + 65000, 30), 1500, 0.02);
    const auto merged = mergeAll({a, b}, 5000);
    ASSERT_EQ(merged.size(), 1u);
    const auto& samples = *merged[0].acc8;
    // 3000 samples of A, 250 zeros and 1500 samples of B. The zeros take indexes 3000 to 3249,
    // which the checks below probe on both sides of each edge.
    ASSERT_EQ(samples.size(), 4750u);
    EXPECT_EQ(samples[2999].x, 1);
    EXPECT_EQ(samples[3000].x, 0);
    EXPECT_EQ(samples[3249].z, 0);
    EXPECT_EQ(samples[3250].y, 2);
    EXPECT_TRUE(merged[0].acc16->empty());
}

TEST(RrDataMerger, FillCountsInWholeMicroseconds) {
    struct Case {
        const char* name;
        std::int64_t wholeSeconds;
        std::size_t samples;
        std::int64_t intervalUs;
        std::int64_t fill;
    } cases[] = {
        {"the worked example", 95, 4500, 20000, 250},
        {"0.94 s left at 0.02 s is 47 samples, not 46", 1, 3, 20000, 47},
        {"1.25 ms samples", 2, 800, 1250, 800},
        {"samples cover more than the time", 1, 60, 20000, 0},
        {"no interval", 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Integer microseconds keep the division exact: 1000000 - 3 x 20000 = 940000, and 940000 /
        // 20000 = 47, where floating point could land just under 47 and truncate. Samples that
        // already cover more than the time give 0, not a negative count, and an interval of 0 must
        // not be divided by.
        EXPECT_EQ(accelerometerFillCount(c.wholeSeconds, c.samples, c.intervalUs), c.fill);
    }
}

TEST(RrDataMerger, FillsBeyondTheBudgetAreRefused) {
    RrDataMerger merger;
    merger.input = {withSamples16(record(kTen, 60), 3000, 0.02),
                    withSamples16(record(kTen + 3600000, 30), 1500, 0.02)};
    // The gap is 3540000 ms, within this limit, so the merge is attempted. Its RR filler needs
    // only 55 values, but 3540 uncovered seconds at 50 samples each make 177000 zeros.
    merger.limit = 3600000;
    merger.fillBudget = 1000; // the RR fill fits, the 177000 zero samples do not
    EXPECT_THROW(merger.merge(), SeriesTooLong);

    merger.output.clear();
    merger.input = {record(kTen, 60), record(kTen + 60000 + 65535 * 10, 1)};
    merger.limit = 65535 * 10;
    // The gap of 655350 ms needs exactly ten values of 65535, one more than allowed, so the RR
    // filler alone can exceed the budget.
    merger.fillBudget = 9;
    EXPECT_THROW(merger.merge(), SeriesTooLong);
}
