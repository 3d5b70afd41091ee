/*
 * Exercises the joining of recorder logs, from the rule for a single pair up to whole merges. A
 * merger gets its limit and input first, canMerge and hasMergeable then judge neighbouring logs,
 * and merge fills the output. Runs of joined logs must stay on one time base: pauses become beat
 * intervals, and sample series and channels are padded with zeros. The static helpers for padding
 * and resampling are also called directly, with small numbers that can be checked by hand.
 * Throughout, the input logs must stay unchanged, because copies of a log share its series.
 */
#include "recorders/DataMerger.h"

#include "MergeTestLogs.h"

#include <cmath>
#include <gmock/gmock.h>

namespace {

using namespace merge_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Rr = std::vector<std::uint16_t>;

// Limits are fractions of a day. Many such fractions have no exact binary form, which is why the
// rule has to compare whole milliseconds.
const TDateTime fiveMinutes(5.0 / 1440.0);

// The merger comes back prepared but not run, so a test can ask hasMergeable before it calls
// merge.
DataMerger mergerOf(std::vector<IbiDataElement> logs, TDateTime limit = fiveMinutes) {
    DataMerger merger;
    merger.limit = limit;
    merger.input = std::move(logs);
    return merger;
}

// --- The merge rule ---------------------------------------------------------------------------

struct RuleCase {
    const char* name;
    IbiDataElement a;
    IbiDataElement b;
    bool mergeable;
};

// The first log ends at 60000 ms. The pause to the next must be above zero and at most the limit:
// a start at 360000 leaves exactly 300000 and merges, 360001 does not. A start at 60000.4 rounds
// to 60000 and leaves no pause. Either both logs have accelerometer samples with the same width,
// scale and interval, or neither has any.
std::vector<RuleCase> ruleCases() {
    const IbiDataElement a = log(0, 60000);
    return {
        {"pause equal to the limit", a, log(60000 + 300000, 60000), true},
        {"pause one second past the limit", a, log(60000 + 301000, 60000), false},
        {"pause one millisecond past the limit", a, log(60000 + 300001, 60000), false},
        {"short pause", a, log(61000, 60000), true},
        {"touching", a, log(60000, 60000), false},
        {"pause under half a millisecond counts as touching", a, log(60000.4, 60000), false},
        {"overlapping", a, log(55000, 60000), false},
        {"same start", a, log(0, 60000), false},
        {"next before", a, log(-120000, 60000), false},
        {"accelerometer on one side only", withAcc16(a, 10, 0.02), log(61000, 60000), false},
        {"accelerometer on the other side only", a, withAcc16(log(61000, 60000), 10, 0.02), false},
        {"same accelerometer settings", withAcc16(a, 10, 0.02), withAcc16(log(61000, 60000), 10, 0.02), true},
        {"other g-scale", withAcc16(a, 10, 0.02, 8), withAcc16(log(61000, 60000), 10, 0.02, 4), false},
        {"other interval", withAcc16(a, 10, 0.02), withAcc16(log(61000, 60000), 10, 0.01), false},
        {"other width", withAcc16(a, 10, 0.02), withAcc8(log(61000, 60000), 10, 0.02), false},
        {"channels play no part",
         [&] {
             // A new vector is assigned because the copy shares its series with the first log;
             // writing through the pointer would change both.
             IbiDataElement withSpeed = a;
             withSpeed.speed = std::make_shared<std::vector<double>>(5, 1.0);
             withSpeed.speedInterval = 2;
             return withSpeed;
         }(),
         log(61000, 60000), true},
    };
}

// With just two logs in the input, hasMergeable must agree with canMerge on that pair.
TEST(DataMergerRuleTest, Table) {
    for (const RuleCase& c : ruleCases()) {
        const DataMerger merger = mergerOf({c.a, c.b});
        EXPECT_EQ(merger.canMerge(c.a, c.b), c.mergeable) << c.name;
        EXPECT_EQ(merger.hasMergeable(), c.mergeable) << c.name;
    }
}

TEST(DataMergerRuleTest, PauseAtTheLimitIsMergedWhateverTheRoundingOfTheDays) {
    // The next start computed in days lands within rounding noise of end + limit.
    const IbiDataElement a = log(0, 180000);
    for (double limitMinutes : {1.0, 2.5, 5.0, 7.3, 15.0}) {
        const TDateTime limit(limitMinutes / 1440.0);
        IbiDataElement b = log(0, 60000);
        // The sum is made in days on purpose. For 7.3 minutes it may fall a trace above or below
        // 438000 ms after the end, and it must still count as exactly the limit.
        b.start = a.start + TCommon::msToDateTime(a.duration) + limit;
        EXPECT_TRUE(mergerOf({a, b}, limit).canMerge(a, b)) << limitMinutes;
        // One millisecond more must already be refused, so the allowance for rounding has to stay
        // below that.
        b.start = b.start + TCommon::msToDateTime(1);
        EXPECT_FALSE(mergerOf({a, b}, limit).canMerge(a, b)) << limitMinutes;
    }
}

TEST(DataMergerRuleTest, AccelerometerTestLooksAtBothSeries) {
    IbiDataElement e = log(0, 1000);
    EXPECT_FALSE(DataMerger::hasAccData(e));
    // A single zero sample is enough: what counts is that a sample is present, not its value.
    e.acc8Samples->push_back({});
    EXPECT_TRUE(DataMerger::hasAccData(e));
    e = withAcc16(log(0, 1000), 1, 0.02);
    EXPECT_TRUE(DataMerger::hasAccData(e));
}

// --- Gap fillers ------------------------------------------------------------------------------

struct GapCase {
    double pauseMs;
    Rr filled;
};

TEST(DataMergerGapTest, PauseBecomesFillersAndRemainder) {
    // A beat interval has 16 bits, so a filler holds at most 65535 ms. A pause of 200000 takes
    // three full ones, 196605 together, and a remainder of 3395. At 131070 the division is even,
    // and no filler of zero may follow.
    const std::vector<GapCase> cases = {
        {1000, {1000}},         {65535, {65535}},         {65536, {65535, 1}},
        {70000, {65535, 4465}}, {131070, {65535, 65535}}, {200000, {65535, 65535, 65535, 3395}},
    };
    for (const GapCase& c : cases) {
        // The limit of a whole day lets every pause in the table through, so only the filling is
        // tested.
        DataMerger merger = mergerOf({log(0, 1600, 800), log(1600 + c.pauseMs, 1800, 900)}, TDateTime(1.0));
        ASSERT_TRUE(merger.hasMergeable()) << c.pauseMs;
        merger.merge();
        ASSERT_EQ(merger.output.size(), 1u);
        Rr expected{800, 800};
        expected.insert(expected.end(), c.filled.begin(), c.filled.end());
        expected.insert(expected.end(), {900, 900});
        EXPECT_EQ(*merger.output[0].rr, expected) << c.pauseMs;
        // The pause counts towards the duration: 1600 + 200000 + 1800 = 203400 ms. The sum of the
        // beats has to give the same number, or later beats would be placed at the wrong time.
        EXPECT_EQ(merger.output[0].duration, 1600 + std::int64_t(c.pauseMs) + 1800) << c.pauseMs;
        EXPECT_EQ(merger.output[0].duration, rrSum(*merger.output[0].rr));
        EXPECT_EQ(merger.output[0].start, merger.input[0].start);
    }
}

// --- Runs -------------------------------------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<double> starts; // ms after the base time; every log lasts 60 s
    std::vector<std::vector<std::size_t>> groups;
};

TEST(DataMergerRunTest, Table) {
    // Groups hold indexes into the starts. In "a+b+c" the second log ends at 150000 and the third
    // starts at 200000, a pause of 50 s. In "a+b, c" the third starts 450 s after that end, beyond
    // the five minutes.
    const std::vector<RunCase> cases = {
        {"a+b, c", {0, 90000, 600000}, {{0, 1}, {2}}},
        {"a, b+c", {0, 600000, 690000}, {{0}, {1, 2}}},
        {"a+b+c", {0, 90000, 200000}, {{0, 1, 2}}},
        {"none", {0, 600000, 1200000}, {{0}, {1}, {2}}},
        {"three merged and a fourth kept apart", {0, 90000, 200000, 900000}, {{0, 1, 2}, {3}}},
        {"one log", {0}, {{0}}},
    };
    for (const RunCase& c : cases) {
        std::vector<IbiDataElement> logs;
        for (double start : c.starts)
            logs.push_back(log(start, 60000));
        DataMerger merger = mergerOf(logs);
        // Something can be merged exactly when fewer records come out than logs went in.
        EXPECT_EQ(merger.hasMergeable(), c.groups.size() < c.starts.size()) << c.name;
        merger.merge();
        ASSERT_EQ(merger.output.size(), c.groups.size()) << c.name;
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            const std::vector<std::size_t>& group = c.groups[g];
            const IbiDataElement& merged = merger.output[g];
            const double first = c.starts[group.front()];
            const double lastEnd = c.starts[group.back()] + 60000;
            EXPECT_EQ(merged.start, logs[group.front()].start) << c.name;
            // A run lasts from the start of its first log to the end of its last, pauses included;
            // "a+b+c" gives 260000 ms.
            EXPECT_EQ(merged.duration, std::int64_t(lastEnd - first)) << c.name << " group " << g;
            EXPECT_EQ(merged.duration, rrSum(*merged.rr)) << c.name;
            // A lone log goes out as it came in; a run has series of its own.
            EXPECT_EQ(merged.rr == logs[group.front()].rr, group.size() == 1) << c.name;
        }
    }
}

TEST(DataMergerRunTest, InputsStayUnchangedSoARebuildGivesTheSameOutput) {
    const std::vector<IbiDataElement> recorderLogs = {withAcc16(log(0, 60000), 3000, 0.02),
                                                      withAcc16(log(90000, 60000), 3000, 0.02)};
    const Rr firstRr = *recorderLogs[0].rr;
    // The merger's input shares its series with recorderLogs. Appending to the first log's beats
    // in place would lengthen them here, and a second merge would join the same logs twice.
    DataMerger first = mergerOf(recorderLogs);
    first.merge();
    EXPECT_EQ(*recorderLogs[0].rr, firstRr);
    EXPECT_EQ(recorderLogs[0].acc16Samples->size(), 3000u);
    EXPECT_EQ(recorderLogs[1].rr->size(), 60u);

    DataMerger again = mergerOf(recorderLogs);
    again.merge();
    ASSERT_EQ(again.output.size(), 1u);
    EXPECT_EQ(*again.output[0].rr, *first.output[0].rr);
    EXPECT_EQ(*again.output[0].acc16Samples, *first.output[0].acc16Samples);
    // Equal content in different vectors: each merge builds a series of its own.
    EXPECT_NE(again.output[0].rr, first.output[0].rr);
}

// --- Accelerometer ----------------------------------------------------------------------------

TEST(DataMergerAccTest, PaddingBetweenTwoSeries) {
    std::vector<AccData16bit> run(800, AccData16bit{1, 1, 1});
    // 120 s at 0.0625 s are 1920 samples. The two series bring 1600, so 320 zeros go between them,
    // at indexes 800 to 1119. The interval is 1/16 and exact in binary, so no rounding blurs the
    // count.
    DataMerger::appendAcc16(run, std::vector<AccData16bit>(800, AccData16bit{2, 2, 2}), 0.0625, 120);
    ASSERT_EQ(run.size(), 800u + 320u + 800u);
    EXPECT_EQ(run[799], (AccData16bit{1, 1, 1}));
    EXPECT_EQ(run[800], AccData16bit());
    EXPECT_EQ(run[1119], AccData16bit());
    EXPECT_EQ(run[1120], (AccData16bit{2, 2, 2}));

    std::vector<AccData8bit> run8(800, AccData8bit{1, 1, 1});
    DataMerger::appendAcc8(run8, std::vector<AccData8bit>(800, AccData8bit{2, 2, 2}), 0.0625, 120);
    EXPECT_EQ(run8.size(), 1920u);
}

TEST(DataMergerAccTest, EdgeCases) {
    struct Case {
        const char* name;
        std::size_t run, next;
        double interval;
        std::int64_t totalSeconds;
        std::size_t expected;
    };
    // An empty side leaves the run as it is, with no padding either. 11 s at 0.5 s hold 22
    // samples, two more than both series have. Where the series are longer than the time nothing
    // is cut off. An interval of 1e-300 would ask for 1e302 samples, which no size type can hold,
    // so the padding is dropped.
    const std::vector<Case> cases = {
        {"empty run", 0, 10, 0.5, 100, 0},
        {"empty next", 10, 0, 0.5, 100, 10},
        {"no room for a whole sample", 10, 10, 0.5, 10, 20},
        {"series longer than the time", 100, 100, 0.5, 10, 200},
        {"one second of room at 0.5 s", 10, 10, 0.5, 11, 22},
        {"zero interval: no padding", 10, 10, 0.0, 100, 20},
        {"negative interval: no padding", 10, 10, -0.5, 100, 20},
        {"interval too small to pad: no padding", 10, 10, 1e-300, 100, 20},
    };
    for (const Case& c : cases) {
        std::vector<AccData16bit> run(c.run);
        DataMerger::appendAcc16(run, std::vector<AccData16bit>(c.next), c.interval, c.totalSeconds);
        EXPECT_EQ(run.size(), c.expected) << c.name;
    }
}

TEST(DataMergerAccTest, MergedLogsJoinTheirSamplesOnOneTimeBase) {
    // Logs of samples at 50 Hz with a 30 s pause: 1500 zero samples between. The long logs' run
    // is large enough to be filled through huge pages.
    for (const std::size_t samples : {std::size_t(3000), std::size_t(750000)}) {
        SCOPED_TRACE(samples);
        // At 0.02 s a sample stands for 20 ms, so 3000 samples fill a log of 60 s and the series
        // covers its log completely.
        const std::int64_t lengthMs = std::int64_t(samples) * 20;
        DataMerger merger = mergerOf({withAcc8(log(0, lengthMs), samples, 0.02),
                                      withAcc8(log(double(lengthMs + 30000), lengthMs), samples, 0.02)});
        merger.merge();
        ASSERT_EQ(merger.output.size(), 1u);
        const IbiDataElement& merged = merger.output[0];
        EXPECT_FALSE(merged.acc16bit);
        EXPECT_EQ(merged.accInterval, 0.02);
        EXPECT_EQ(merged.gScale, 8);
        EXPECT_EQ(merged.acc8Samples->size(), 2 * samples + 1500u);
        EXPECT_TRUE(merged.acc16Samples->empty());
        // The first log's samples end just before this index, and the next log's begin 1500
        // further on, 30 s at 50 Hz.
        EXPECT_EQ(merged.acc8Samples->at(samples), AccData8bit());
        EXPECT_EQ(merged.acc8Samples->at(samples + 1500), (AccData8bit{1, 2, 3}));
        EXPECT_EQ(merged.acc8Samples->back(), (AccData8bit{1, 2, 3}));
    }
}

// --- Channels ---------------------------------------------------------------------------------

TEST(DataMergerChannelTest, InterpolationExamples) {
    const double A = 10, B = 30;
    struct Case {
        const char* name;
        std::vector<double> source;
        std::size_t count;
        std::vector<double> expected;
    };
    // Going up from two values to four moves in quarter steps from 10 towards 30: 10, 15, 20, 25,
    // without reaching 30 itself. Going down averages, so 1 and 3 become 2, and 5 and 7 become 6.
    const std::vector<Case> cases = {
        {"two values up to four",
         {A, B},
         4,
         {A, 0.75 * A + 0.25 * B, 0.5 * A + 0.5 * B, 0.25 * A + 0.75 * B}},
        {"four values down to two", {1, 3, 5, 7}, 2, {2, 6}},
        {"one value repeated", {4}, 3, {4, 4, 4}},
        {"no values", {}, 5, {}},
        {"same count", {1, 2, 3}, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The old content must be replaced, not added to; for an empty source the 99 has to
        // disappear as well.
        std::vector<double> out{99};
        DataMerger::interpolateChannel(c.source, out, c.count);
        EXPECT_THAT(out, ElementsAreArray(c.expected)) << c.name;
    }
}

TEST(DataMergerChannelTest, InterpolationGivesTheAskedCountForEveryShape) {
    // Values stay within the source's range, but for the rounding of a deferred segment end.
    for (std::size_t n = 1; n <= 40; ++n) {
        std::vector<double> source(n);
        // The values run 0, 1, 4, 2, 2, 4, 1 and repeat, rising and falling so that a wrong index
        // is more likely to show than on a constant series.
        for (std::size_t i = 0; i < n; ++i)
            source[i] = double(i * i % 7);
        for (std::size_t m = 1; m <= 90; ++m) {
            std::vector<double> out;
            DataMerger::interpolateChannel(source, out, m);
            // The exact count matters because the padding is worked out from it; one value too
            // many or too few would shift what follows.
            ASSERT_EQ(out.size(), m) << n << " -> " << m;
            for (double v : out)
                ASSERT_TRUE(std::isfinite(v) && v >= -1e-6 && v <= 6 + 1e-6) << n << " -> " << m;
        }
    }
}

TEST(DataMergerChannelTest, ResampleKeepsASeriesWhoseCountWouldNotChange) {
    std::vector<double> series{1, 2, 3};
    // Three values at 1.2 s cover 3.6 s, which holds three whole steps of 1.0 s. The count stays
    // at 3, so the values are kept rather than interpolated.
    DataMerger::resampleChannel(series, 1.2, 1.0);
    EXPECT_THAT(series, ElementsAre(1, 2, 3));
    // A zero interval on either side means there is no time base to convert, and the series is
    // left alone.
    DataMerger::resampleChannel(series, 0, 1.0);
    DataMerger::resampleChannel(series, 1.0, 0);
    EXPECT_THAT(series, ElementsAre(1, 2, 3));
}

TEST(DataMergerChannelTest, CoarserSeriesIsResampledToTheFinerInterval) {
    auto run = std::make_shared<std::vector<double>>();
    for (int i = 0; i < 10; ++i)
        run->push_back(i * 10.0);
    const std::vector<double> next(5, 7.0);
    // The run has the coarser interval, 2.0 s against 1.0 s, so it is the run that is resampled,
    // in place. The interval returned is the one the joined series now has.
    const double interval = DataMerger::mergeChannel(run, next, 2.0, 1.0, 30);
    EXPECT_EQ(interval, 1.0);
    // 20 interpolated values, 30 - 20 - 5 = 5 zeros, then the next series.
    ASSERT_EQ(run->size(), 30u);
    EXPECT_EQ(run->front(), 0.0);
    // The source is a rising ramp, so the end of the resampled part must still rise; zeros placed
    // too early would break this.
    EXPECT_GT(run->at(19), run->at(18));
    EXPECT_THAT(std::vector<double>(run->begin() + 20, run->begin() + 25), ElementsAre(0, 0, 0, 0, 0));
    EXPECT_THAT(std::vector<double>(run->begin() + 25, run->end()), ElementsAre(7, 7, 7, 7, 7));
}

TEST(DataMergerChannelTest, FinerRunKeepsItsIntervalAndTheNextIsResampledInACopy) {
    auto run = std::make_shared<std::vector<double>>(4, 1.0);
    const std::vector<double> next{2, 4};
    // The next series covers 4 s and becomes four values at 1.0 s. With the run's four they fill
    // the 8 s completely, so no zeros come between.
    EXPECT_EQ(DataMerger::mergeChannel(run, next, 1.0, 2.0, 8), 1.0);
    EXPECT_THAT(*run, ElementsAre(1, 1, 1, 1, 2, 2.5, 3, 3.5));
    EXPECT_THAT(next, ElementsAre(2, 4));
}

TEST(DataMergerChannelTest, OneSidedChannelsArePaddedWhereTheOtherLogHadNone) {
    auto empty = std::make_shared<std::vector<double>>();
    // An interval of 0 belongs to the side without values, so the other side's interval is taken
    // over.
    EXPECT_EQ(DataMerger::mergeChannel(empty, {5, 6}, 0, 2.0, 10), 2.0);
    EXPECT_THAT(*empty, ElementsAre(0, 0, 0, 5, 6)); // (10 - 2 * 2) / 2 zeros before

    auto run = std::make_shared<std::vector<double>>(std::vector<double>{5, 6});
    EXPECT_EQ(DataMerger::mergeChannel(run, {}, 2.0, 0, 10), 2.0);
    EXPECT_THAT(*run, ElementsAre(5, 6, 0, 0, 0)); // (10 - 2 * 2) / 2 zeros after

    auto zeroInterval = std::make_shared<std::vector<double>>(std::vector<double>{5});
    // Padding divides by the interval, so at zero the values are simply joined, although 1000 s
    // were asked for.
    DataMerger::appendChannel(zeroInterval, {6}, 0, 1000);
    EXPECT_THAT(*zeroInterval, ElementsAre(5, 6));
}

TEST(DataMergerChannelTest, MergedLogCarriesTheCommonInterval) {
    // The first log lasts 20 s and the second runs from 30 s to 40 s, so the merged log covers 40
    // s with a pause of 10 s.
    IbiDataElement a = log(0, 20000);
    a.speed->assign(10, 3.0);
    a.speedInterval = 2.0;
    IbiDataElement b = log(30000, 10000);
    b.speed->assign(10, 4.0);
    b.speedInterval = 1.0;
    b.cadence->assign(5, 80.0);
    b.cadenceInterval = 2.0;
    DataMerger merger = mergerOf({a, b});
    merger.merge();
    ASSERT_EQ(merger.output.size(), 1u);
    const IbiDataElement& merged = merger.output[0];
    // 20 resampled + (40 - 20 - 10) zeros + 10.
    EXPECT_EQ(merged.speedInterval, 1.0);
    EXPECT_EQ(merged.speed->size(), 40u);
    // No cadence in a: 15 zeros for the time before b's 5 samples at 2 s.
    EXPECT_EQ(merged.cadenceInterval, 2.0);
    EXPECT_EQ(merged.cadence->size(), 20u);
    EXPECT_TRUE(merged.altitude->empty());
    // A channel that neither log has stays empty and keeps the interval 0, instead of being filled
    // with zeros.
    EXPECT_EQ(merged.altitudeInterval, 0.0);
    // The merger's copy shares this series, so resampling it in place would show here as 20
    // values.
    EXPECT_EQ(a.speed->size(), 10u);
}

} // namespace
