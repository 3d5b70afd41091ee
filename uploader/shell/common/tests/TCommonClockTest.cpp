/*
 * Checks the reference clock, the time conversions and the measurement rules. The clock tests hand
 * TCommon a local clock they control, so their results do not hang on the wall clock; only the
 * global instance is compared with real time. The conversions and rules are mostly static and run
 * from tables of boundary values. The time zone test starts a child process for each zone and
 * passes the zone and the expected result through the environment.
 */
#include "shell/common/TCommon.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SkipOnWindows.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TDateTime ms(std::int64_t value) {
    return TCommon::msToDateTime(value);
}

// A TCommon on a local clock that the test moves by hand.
class ManualClock : public ::testing::Test {
protected:
    // Declared before common, whose clock reads it through this: members are initialised in this
    // order, so the value is set before the clock can be called.
    TDateTime local = TDateTime::encode(2020, 6, 1, 12);
    TCommon common{[this] { return local; }};
};

TEST_F(ManualClock, NowFollowsTheLocalClockUntilAReferenceIsSet) {
    EXPECT_EQ(common.now(), local);
    local += ms(90000);
    // Compared to the millisecond, because sums of day fractions can differ in their last bits.
    EXPECT_TRUE(sameMillisecond(common.now(), local));
}

TEST_F(ManualClock, AReferenceAheadStaysAheadAsTheLocalClockRuns) {
    const TDateTime oneHour = ms(3600000);
    common.setReferenceTime(local + oneHour);
    // Each step counts from the same start and puts the clock back afterwards. With 600 minutes
    // the local clock shows 22:00 and now() must give 23:00.
    for (int minutes : {0, 1, 59, 600}) {
        const TDateTime later = local + ms(std::int64_t(minutes) * 60000);
        const TDateTime saved = local;
        local = later;
        EXPECT_TRUE(sameMillisecond(common.now(), later + oneHour)) << minutes;
        local = saved;
    }
}

TEST_F(ManualClock, ValidStartTimeBoundaries) {
    const TDateTime reference = TDateTime::encode(2020, 6, 1, 12);
    common.setReferenceTime(reference);
    const TDateTime earliest = TDateTime::encode(2008, 1, 1);
    // Both limits are exclusive: a start must be later than 2008-01-01 and earlier than the
    // reference plus one day, so 86399999 ms ahead passes and 86400000 ms does not.
    struct Case {
        const char* what;
        TDateTime start;
        bool valid;
    } cases[] = {
        {"exactly 2008-01-01", earliest, false},
        {"2008-01-01 with rounding noise", TDateTime(earliest.value() + 1e-12), false},
        {"one second later", earliest + ms(1000), true},
        {"one millisecond later", earliest + ms(1), true},
        {"the day before", earliest - ms(1000), false},
        {"reference + 23 h", reference + ms(23 * 3600000LL), true},
        {"reference + 1 day - 1 ms", reference + ms(86399999), true},
        {"reference + 1 day", reference + TDateTime(1.0), false},
        {"reference + 2 days", reference + TDateTime(2.0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common.isValidStartTime(c.start), c.valid) << c.what;
    // The limit moves with the reference clock, not with the local one.
    common.setReferenceTime(reference + TDateTime(10.0));
    // The start is 6 June and the reference 11 June, so it passes; a limit taken from the local
    // clock, still at 1 June, would refuse it.
    EXPECT_TRUE(common.isValidStartTime(local + TDateTime(5.0)));
}

TEST(TCommonClock, ReadersNeverSeeHalfASetReference) {
    // Each reference i is set at local clock i; a consistent reader always gets 1000 + its clock.
    std::atomic<double> clockValue{0.0};
    // One copy for each thread: a reader compares now() with the clock value its own call
    // received, even when clockValue has moved on since.
    thread_local double lastRead = 0.0;
    TCommon common([&] {
        lastRead = clockValue.load();
        return TDateTime(lastRead);
    });
    common.setReferenceTime(TDateTime(1000.0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const double now = common.now().value();
                // Whole numbers this small are exact in a double, so plain comparison is enough. A
                // reference of 1006 paired with local time 5 would give 1001 plus the clock and
                // count as torn.
                if (now != 1000.0 + lastRead)
                    ++torn;
            }
        });
    }
    for (int i = 1; i <= 20000; ++i) {
        // The clock moves first, because setReferenceTime reads it to pair local time i with
        // reference 1000 + i.
        clockValue = double(i);
        common.setReferenceTime(TDateTime(1000.0 + i));
    }
    stop = true;
    // Joining comes before the count is read and before the locals that the readers use by
    // reference go away.
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(TCommonClock, TheGlobalInstanceStartsOnTheLocalClock) {
    const TDateTime before = TDateTime::now();
    // Holds only while no reference is set on the global instance; the tests here set one only on
    // TCommon objects of their own.
    const TDateTime now = common().now();
    EXPECT_LE(before.toMilliseconds(), now.toMilliseconds());
    EXPECT_LE(now.toMilliseconds(), TDateTime::now().toMilliseconds());
}

TEST(TCommonConversions, UnitsPerDay) {
    EXPECT_DOUBLE_EQ(TCommon::secondsToDateTime(86400).value(), 1.0);
    EXPECT_DOUBLE_EQ(TCommon::secondsToDateTime(-43200).value(), -0.5);
    EXPECT_DOUBLE_EQ(TCommon::msToDateTime(43200000).value(), 0.5);
    EXPECT_DOUBLE_EQ(TCommon::minutesToDateTime(1440).value(), 1.0);
    EXPECT_DOUBLE_EQ(TCommon::minutesToDateTime(2).value(), 2.0 / 1440.0);
    EXPECT_EQ(TCommon::dateTimeToMs(TDateTime(1.5)), 129600000);
    EXPECT_EQ(TCommon::dateTimeToMs(TDateTime(-1.5)), -129600000);
    // Any allowance for rounding noise has to stay below 0.0001 ms, or this value would become 1.
    EXPECT_EQ(TCommon::dateTimeToMs(TDateTime(0.9999 / 86400000.0)), 0) << "a hair under one millisecond";
    EXPECT_EQ(TCommon::dateTimeToMs(TDateTime(1.9 / 86400000.0)), 1) << "truncated, not rounded";
    EXPECT_EQ(TCommon::dateTimeToMs(TDateTime(-0.9999 / 86400000.0)), 0) << "toward zero";
}

TEST(TCommonConversions, MillisecondsSurviveTheTripThroughDays) {
    // Most millisecond counts are not exact as a fraction of a day and may land just under the
    // whole number. Plain truncation would then lose a millisecond, so the conversion has to
    // absorb that noise.
    for (std::int64_t value = 0; value <= 200000; ++value)
        ASSERT_EQ(TCommon::dateTimeToMs(TCommon::msToDateTime(value)), value);
    // Larger values leave a double fewer bits for the fraction; the second is 45000 days and one
    // millisecond.
    for (std::int64_t value : {3600000LL * 1000, 86400000LL * 45000 + 1, 999999999999LL, -123456789LL})
        EXPECT_EQ(TCommon::dateTimeToMs(TCommon::msToDateTime(value)), value);
}

TEST(TCommonConversions, DurationText) {
    // Parts of a second are dropped and hours do not wrap into days: 90000000 ms is 25:00:00, and
    // hours may take three digits.
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},          {999, "00:00:00"},         {1000, "00:00:01"},
        {3599999, "00:59:59"},    {86399999, "23:59:59"},    {90000000, "25:00:00"},
        {360000000, "100:00:00"}, {3599999999, "999:59:59"}, {-5000, "-00:00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCommon::msToTimeText(c.ms), c.text) << c.ms;
    // This value has no positive counterpart in 64 bits, so it cannot simply be negated; only some
    // text is required here.
    EXPECT_FALSE(TCommon::msToTimeText(INT64_MIN).isEmpty());
}

TEST(TCommonRules, MinimumLength) {
    EXPECT_FALSE(TCommon::isLongEnoughMs(119999));
    EXPECT_TRUE(TCommon::isLongEnoughMs(120000));
    EXPECT_FALSE(TCommon::isLongEnoughMs(-120000));
    // Exactly two minutes counts at any start, whatever the rounding of the sum.
    for (int day = 0; day < 4000; day += 7) {
        // The uneven time of day and the changing date vary how the sum rounds. 120000 ms must
        // pass and 119999 ms must fail each time, so any tolerance has to be under one
        // millisecond.
        const TDateTime start = TDateTime::encode(2008, 1, 1, 9, 13, 27, 431) + TDateTime(double(day));
        EXPECT_TRUE(TCommon::isLongEnough(start, start + TCommon::minutesToDateTime(2))) << day;
        EXPECT_FALSE(TCommon::isLongEnough(start, start + ms(119999))) << day;
    }
    const TDateTime start = TDateTime::encode(2015, 9, 11, 7);
    // The end lies 200000 ms before the start: the sign counts, not the distance.
    EXPECT_FALSE(TCommon::isLongEnough(start + ms(200000), start));
}

TEST(TCommonRules, RrGapFilling) {
    // A gap is cut into pieces of at most 65535, the largest 16-bit value, with the rest last:
    // 200000 - 3 * 65535 = 3395. An exact multiple such as 131070 adds no zero piece, and a gap of
    // zero or less adds nothing.
    struct Case {
        std::int64_t gap;
        TCommon::RrSeries appended;
    } cases[] = {
        {0, {}},
        {-5, {}},
        {1, {1}},
        {100, {100}},
        {65534, {65534}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {131070, {65535, 65535}},
        {200000, {65535, 65535, 65535, 3395}},
    };
    for (const auto& c : cases) {
        // Starting with two values shows that earlier entries stay in place.
        TCommon::RrSeries rr{800, 810};
        TCommon::appendRrGap(c.gap, rr);
        TCommon::RrSeries expected{800, 810};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(rr, expected) << c.gap;
    }
}

TEST(TCommonRules, AgeInWholeYears) {
    // A year counts once the month and day are reached, whatever the time of day. Someone born on
    // 29 February turns a year older on 1 March in a common year, but on 29 February in a leap
    // year.
    struct Case {
        TDateTime birth;
        TDateTime on;
        int age;
    } cases[] = {
        {TDateTime::encode(2000, 2, 29), TDateTime::encode(2001, 2, 28), 0},
        {TDateTime::encode(2000, 2, 29), TDateTime::encode(2001, 3, 1), 1},
        {TDateTime::encode(2000, 2, 29), TDateTime::encode(2004, 2, 28), 3},
        {TDateTime::encode(2000, 2, 29), TDateTime::encode(2004, 2, 29), 4},
        {TDateTime::encode(1990, 6, 15), TDateTime::encode(2020, 6, 14), 29},
        {TDateTime::encode(1990, 6, 15), TDateTime::encode(2020, 6, 15), 30},
        {TDateTime::encode(1990, 6, 15, 23), TDateTime::encode(2020, 6, 15, 1), 30},
        {TDateTime::encode(1990, 12, 31), TDateTime::encode(1991, 1, 1), 0},
        {TDateTime::encode(2020, 5, 5), TDateTime::encode(2020, 5, 5), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCommon::getAge(c.birth, c.on), c.age)
            << c.birth.format("yyyy-mm-dd").toStdString() << " " << c.on.format("yyyy-mm-dd").toStdString();
}

TEST(TCommonRules, TimeZoneBiasIsTheStandardOffsetOfTheSystemZone) {
    SKIP_ON_WINDOWS("the system zone is Windows' own setting; TZ does not set it");
    // Minutes east of UTC, without summer time: Helsinki is 120 all year, and St. John's, three
    // and a half hours behind, is -210.
    const std::pair<const char*, const char*> cases[] = {
        {"Europe/Helsinki", "120"}, {"Asia/Kolkata", "330"}, {"America/St_Johns", "-210"}, {"UTC", "0"}};
    for (const auto& [tz, bias] : cases) {
        // The zone has to be in the environment before the process starts, since a running one may
        // already have loaded its own. The child's exit code 0 means its test passed.
        EXPECT_EQ(testsupport::runTestInChild("TCommonChild.DISABLED_TimeZoneBias",
                                              {{"TZ", tz}, {"EXPECT_BIAS", bias}}),
                  0)
            << tz;
    }
}

// Runs only in a child started with TZ set.
TEST(TCommonChild, DISABLED_TimeZoneBias) {
    // The expected minutes arrive as text from the parent, so this test needs EXPECT_BIAS set; the
    // DISABLED_ prefix keeps it out of ordinary runs.
    EXPECT_EQ(TCommon::getTimeZoneBias(), std::atoi(std::getenv("EXPECT_BIAS")));
}

} // namespace
