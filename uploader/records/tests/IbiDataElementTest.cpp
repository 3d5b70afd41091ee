/*
 * Checks who owns the sample arrays of a measurement log and which values its small helpers give.
 * The ownership tests compare the raw addresses behind the series pointers: fresh logs must have
 * arrays of their own, copies must point at their source's, and the last holder must free them.
 * The remaining tests fix the RR sum, the memory layout of accelerometer samples and the period
 * conversion.
 */
#include "records/IbiDataElement.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Untyped pointers let series of different element types go into one set. A set drops duplicates,
// so a size of six means that no two series share an array.
std::set<const void*> seriesAddresses(const IbiDataElement& e) {
    return {e.rr.get(),      e.speed.get(),       e.altitude.get(),
            e.cadence.get(), e.acc8Samples.get(), e.acc16Samples.get()};
}

TEST(IbiDataElementTest, FreshElementHasZeroFieldsAndSixOwnEmptySeries) {
    const IbiDataElement e;
    EXPECT_EQ(e.start.value(), 0.0);
    EXPECT_EQ(e.duration, 0);
    EXPECT_EQ(e.speedInterval, 0.0);
    EXPECT_EQ(e.altitudeInterval, 0.0);
    EXPECT_EQ(e.cadenceInterval, 0.0);
    EXPECT_FALSE(e.acc16bit);
    EXPECT_EQ(e.gScale, 0);
    EXPECT_EQ(e.accInterval, 0.0);
    const auto addresses = seriesAddresses(e);
    EXPECT_EQ(addresses.size(), 6u);
    EXPECT_EQ(addresses.count(nullptr), 0u);
    EXPECT_TRUE(e.rr->empty() && e.speed->empty() && e.altitude->empty() && e.cadence->empty() &&
                e.acc8Samples->empty() && e.acc16Samples->empty());
}

TEST(IbiDataElementTest, FreshElementsShareNothing) {
    IbiDataElement a;
    const IbiDataElement b;
    a.rr->push_back(800);
    EXPECT_TRUE(b.rr->empty());
    for (const void* p : seriesAddresses(a))
        EXPECT_EQ(seriesAddresses(b).count(p), 0u);
}

TEST(IbiDataElementTest, CopiesShareEverySeriesBothWays) {
    IbiDataElement source;
    source.start = TDateTime(41000.5);
    source.duration = 800;
    source.rr->push_back(800);
    IbiDataElement copy = source;
    EXPECT_EQ(seriesAddresses(copy), seriesAddresses(source));
    EXPECT_EQ(copy.start, source.start);
    EXPECT_EQ(copy.duration, 800);

    // One change from each side after the copy: a copy that cloned its arrays would miss them.
    source.rr->push_back(810);
    copy.acc16Samples->push_back(AccData16bit{1, 2, 3});
    EXPECT_EQ(*copy.rr, (std::vector<std::uint16_t>{800, 810}));
    ASSERT_EQ(source.acc16Samples->size(), 1u);
    EXPECT_EQ(source.acc16Samples->front(), (AccData16bit{1, 2, 3}));

    IbiDataElement assigned;
    assigned = source;
    EXPECT_EQ(seriesAddresses(assigned), seriesAddresses(source));
}

TEST(IbiDataElementTest, SeriesOutlivesTheElementThatBuiltIt) {
    std::weak_ptr<std::vector<std::uint16_t>> watch;
    IBI_VECTOR recorderLogSeries;
    {
        IbiDataElement builder;
        builder.rr->assign({700, 710});
        watch = builder.rr;
        recorderLogSeries = builder.rr;
        // The vector holds a copy, so three holders exist beside the weak pointer; clearing it and
        // leaving the block must leave only recorderLogSeries.
        std::vector<IbiDataElement> results{builder};
        results.clear();
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*recorderLogSeries, (std::vector<std::uint16_t>{700, 710}));
    recorderLogSeries.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(IbiDataElementTest, GrowingAResultVectorCopiesNoSamples) {
    std::vector<IbiDataElement> results(1);
    results[0].rr->assign(1000, 800);
    const auto* samples = results[0].rr.get();
    // Enough appends to make the vector reallocate. The elements' pointers travel to the new
    // storage and the old holders go, so the address stays and the count is back at 1.
    for (int i = 0; i < 100; ++i)
        results.emplace_back();
    EXPECT_EQ(results[0].rr.get(), samples);
    EXPECT_EQ(results[0].rr.use_count(), 1);
}

TEST(IbiDataElementTest, DurationCountsGapFillersAtFullLength) {
    EXPECT_EQ(rrSum({}), 0);
    // 800 + 131070 + 4465 = 136335 ms.
    EXPECT_EQ(rrSum({800, IbiDataElement::gapFiller, IbiDataElement::gapFiller, 4465}),
              800 + 2 * 65535 + 4465);
}

TEST(IbiDataElementTest, AccelerometerSamplesStartAtZero) {
    EXPECT_EQ(AccData8bit(), (AccData8bit{0, 0, 0}));
    EXPECT_EQ(AccData16bit(), (AccData16bit{0, 0, 0}));
    // The axes keep their order x, y, z in memory.
    const AccData16bit s{-2, 5, 300};
    const auto* axes = reinterpret_cast<const std::int16_t*>(&s);
    EXPECT_EQ(axes[0], -2);
    EXPECT_EQ(axes[1], 5);
    EXPECT_EQ(axes[2], 300);
    // No padding: three one-byte axes and three two-byte axes.
    EXPECT_EQ(sizeof(AccData8bit), 3u);
    EXPECT_EQ(sizeof(AccData16bit), 6u);
}

TEST(IbiDataElementTest, SamplePeriodConvertsToTheSameSecondsForEveryBuilder) {
    // EXPECT_EQ compares doubles exactly, without tolerance, as merging does with intervals.
    EXPECT_EQ(accIntervalSeconds(5000), 0.005);
    EXPECT_EQ(accIntervalSeconds(80000), 0.08);
    EXPECT_EQ(accIntervalSeconds(640000), 0.64);
    EXPECT_EQ(accIntervalSeconds(0), 0.0);
}

} // namespace
