/*
 * Checks two rules for a set of measurements: that no two of them overlap in time, and that the
 * set spans less than four weeks from the earliest start to the latest end. The pairwise test
 * works on bare intervals. The set test builds headers from an offset and a duration in
 * milliseconds and asks both rules of each case, because either can fail while the other holds.
 */
#include "workflows/association/MeasurementChecks.h"

#include "webservice/ServerRecords.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t minute = 60 * 1000;
constexpr std::int64_t day = 24 * 60 * minute;
// A fixed moment keeps the cases independent of the clock; they differ only in their offsets from
// it.
const std::int64_t base = TDateTime::encode(2024, 3, 1, 8, 0, 0).toMilliseconds();

// A measurement starting `offset` ms after the base time and lasting `duration` ms.
RriHeader measurement(std::int64_t offset, std::int64_t duration) {
    RriHeader header;
    header.startTime = TDateTime::fromMilliseconds(base + offset);
    // The end of a measurement is its start plus dataSum, so the sum is given in milliseconds.
    header.dataSum = duration;
    return header;
}

// The pointers refer into `headers`, so they are valid only while that vector lives and does not
// grow.
std::vector<const RriHeader*> pointers(const std::vector<RriHeader>& headers) {
    std::vector<const RriHeader*> result;
    for (const RriHeader& header : headers)
        result.push_back(&header);
    return result;
}

// The end of an interval does not belong to it: {0, 60} and {60, 120} share just the boundary and
// do not overlap, while {0, 61} and {60, 90} share one millisecond and do. Swapped pairs show that
// the order of the arguments does not matter.
TEST(MeasurementChecks, OverlapNeedsEachToStartBeforeTheOtherEnds) {
    const struct {
        const char* name;
        MeasurementInterval a, b;
        bool overlap;
    } cases[] = {
        {"identical", {0, 60}, {0, 60}, true},
        {"touching: one ends as the other starts", {0, 60}, {60, 120}, false},
        {"touching the other way round", {60, 120}, {0, 60}, false},
        {"second starts inside the first", {0, 60}, {30, 90}, true},
        {"second ends inside the first", {30, 90}, {0, 60}, true},
        {"one contains the other", {0, 120}, {30, 60}, true},
        {"contained", {30, 60}, {0, 120}, true},
        {"same start, different ends", {0, 60}, {0, 30}, true},
        {"same end, different starts", {0, 60}, {30, 60}, true},
        {"apart", {0, 60}, {61, 90}, false},
        {"one millisecond of overlap", {0, 61}, {60, 90}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlap(c.a, c.b), c.overlap);
    }
}

// The four-week limit is strict: a start on day 27 plus one day of data makes exactly 28 days and
// is refused, one millisecond less passes. In the case of three, minutes 0 to 10 and 5 to 6
// overlap with a later day listed between them, so comparing neighbours in the given order would
// miss it.
TEST(MeasurementChecks, SetsAreRefusedForAnOverlapOrAFourWeekSpan) {
    const struct {
        const char* name;
        std::vector<RriHeader> headers;
        bool noOverlap;
        bool underFourWeeks;
    } cases[] = {
        {"empty set", {}, true, true},
        {"one measurement", {measurement(0, 60 * minute)}, true, true},
        {"identical pair", {measurement(0, 60 * minute), measurement(0, 60 * minute)}, false, true},
        {"touching pair", {measurement(0, 60 * minute), measurement(60 * minute, 60 * minute)}, true, true},
        {"second starts inside the first",
         {measurement(0, 60 * minute), measurement(30 * minute, 60 * minute)},
         false,
         true},
        {"overlap between the first and the last of three",
         {measurement(0, 10 * minute), measurement(day, minute), measurement(5 * minute, minute)},
         false,
         true},
        {"three apart in any order",
         {measurement(2 * day, minute), measurement(0, minute), measurement(day, minute)},
         true,
         true},
        {"27.9 days from first start to last end",
         {measurement(0, minute), measurement(27 * day, day * 9 / 10)},
         true,
         true},
        {"exactly 28 days", {measurement(0, minute), measurement(27 * day, day)}, true, false},
        {"one millisecond short of 28 days",
         {measurement(0, minute), measurement(27 * day, day - 1)},
         true,
         true},
        {"the last end counts, not the last start",
         {measurement(0, 28 * day), measurement(day, minute)},
         false,
         false},
        {"order does not matter",
         {measurement(27 * day, day), measurement(minute, minute), measurement(0, minute)},
         true,
         false},
        {"one measurement of 28 days", {measurement(0, 28 * day)}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(noneOverlap(pointers(c.headers)), c.noOverlap);
        EXPECT_EQ(spansLessThanFourWeeks(pointers(c.headers)), c.underFourWeeks);
    }
}

} // namespace
