// The series blocks the driver fills and hands to its callers, who free them.
#include "Series.h"

#include "HW2Driver/HW2Driver.h"

#include <cstdlib>
#include <gtest/gtest.h>

using hw2::Series;

TEST(Series, KeepsItsValuesAndHandsOverABlockOfTheirSize) {
    // Across the growth steps and past the size from which blocks take huge pages.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{64}, size_t{65}, size_t{300000}}) {
        SCOPED_TRACE(count);
        Series<HW2_AccSample> series;
        for (size_t i = 0; i < count; ++i) {
            series.push_back(HW2_AccSample{static_cast<int16_t>(i), -1, 2, {}, static_cast<int32_t>(i * 20)});
        }
        ASSERT_EQ(series.size(), count);
        HW2_AccSample* block = series.release();
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(series.empty());
        EXPECT_EQ(series.data(), nullptr);
        if (count == 0) {
            EXPECT_EQ(block[0].x, 0) << "an empty series hands over one zeroed value";
            EXPECT_EQ(block[0].time, 0);
        }
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(block[i].x, static_cast<int16_t>(i));
            ASSERT_EQ(block[i].time, static_cast<int32_t>(i * 20));
        }
        std::free(block);
    }
}

TEST(Series, AReservedSeriesFillsInPlace) {
    Series<uint16_t> series;
    series.reserve(5'000'000); // a huge-page block, touched only where written
    const uint16_t* start = series.data();
    for (uint16_t i = 0; i < 1000; ++i) {
        series.push_back(i);
    }
    EXPECT_EQ(series.data(), start);
    uint16_t* block = series.release();
    EXPECT_EQ(block[999], 999);
    std::free(block);
}
