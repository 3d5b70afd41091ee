/*
 * Checks the texts of the configuration window's lists and labels, and that item, value and index
 * convert into one another consistently. The list tests go from an index to its item text, from
 * the text to the value, and from the value back to the index.
 */
#include "recorders/configuration/NewHartwatchConfItems.h"

#include <gtest/gtest.h>

namespace {

TEST(NewHartwatchConfItemsTest, TimeZoneItemsAndTheirValues) {
    const QStringList items = hw2conf::timeZoneItems();
    ASSERT_EQ(items.size(), 25);
    struct Case {
        int index;
        const char* text;
        int value;
    };
    // Index = offset + 12, so UTC-12:00 is 0 and UTC+05:00 is 17; the zero offset is plain UTC
    // with no digits.
    const Case cases[] = {{0, "UTC-12:00", -12}, {11, "UTC-01:00", -1}, {12, "UTC", 0},
                          {13, "UTC+01:00", 1},  {17, "UTC+05:00", 5},  {24, "UTC+12:00", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(items[c.index], QString::fromLatin1(c.text));
        EXPECT_EQ(hw2conf::timeZoneItemValue(items[c.index]), c.value);
        EXPECT_EQ(hw2conf::timeZoneIndex(c.value), c.index);
    }
}

TEST(NewHartwatchConfItemsTest, ZonesOutsideTheListSelectNothing) {
    for (int zone : {13, -13, 100}) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(hw2conf::timeZoneIndex(zone), -1);
    }
    EXPECT_EQ(hw2conf::timeZoneItemValue(QStringLiteral("UTC+1")), 0); // shorter than an item
}

TEST(NewHartwatchConfItemsTest, NightHoursRunDownwards) {
    const QStringList items = hw2conf::nightHourItems();
    ASSERT_EQ(items.size(), 24);
    // Index = 23 - hour, so hour 2 is at index 21.
    const std::pair<int, int> indexHours[] = {{0, 23}, {1, 22}, {21, 2}, {23, 0}};
    for (const auto& [index, hour] : indexHours) {
        SCOPED_TRACE(hour);
        EXPECT_EQ(hw2conf::nightItemHour(items[index]), hour);
        EXPECT_EQ(hw2conf::nightHourIndex(hour), index);
    }
    EXPECT_EQ(items[hw2conf::designedNightHourIndex], QStringLiteral("02:00"));
    EXPECT_EQ(hw2conf::nightHourIndex(24), -1);
    EXPECT_EQ(hw2conf::nightItemHour(QStringLiteral("7")), 0);
}

TEST(NewHartwatchConfItemsTest, StatusTexts) {
    struct Case {
        QString text;
        const char* expected;
    };
    // Seconds are cut, not rounded: 59 gives 0min. Days are not wrapped, so 10 days stay 10d.
    // Memory comes in as the free percentage: 75 free is 25 in use, but a count of 0 measurements
    // gives "0" whatever is free.
    const Case cases[] = {
        {hw2conf::usageText(12, 86400 + 2 * 3600 + 3 * 60 + 4), "12 (1d 2h 3min)"},
        {hw2conf::usageText(0, 59), "0 (0d 0h 0min)"},
        {hw2conf::usageText(3, 10 * 86400 + 23 * 3600 + 59 * 60), "3 (10d 23h 59min)"},
        {hw2conf::firmwareText(1, 5), "1.5"},
        {hw2conf::firmwareText(1, 25), "1.25"},
        {hw2conf::memoryInUseText(75, 2), "25"},
        {hw2conf::memoryInUseText(75, 0), "0"},
        {hw2conf::memoryInUseText(10, -1), "90"}, // an unreadable count is not "no measurements"
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, QString::fromLatin1(c.expected));
}

} // namespace
