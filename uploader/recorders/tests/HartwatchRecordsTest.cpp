/*
 * Checks the conversions between the driver's fixed-size blocks and the program's own records,
 * without a driver or a thread. sampleBlock() supplies a filled settings block, which
 * settingsFromBlock turns into HartwatchSettings and blockFromSettings turns back. The way back
 * carries only what may be written and cuts or replaces text that does not fit. The remaining
 * tests cover the start of a log, the ordering of logs and the numbering of weekdays.
 */
#include "recorders/HartwatchRecords.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The two alarm limits differ, as do the two alarm switches, so a conversion that mixes up a pair
// fails the test.
DeviceSettingsBlock sampleBlock() {
    DeviceSettingsBlock block{};
    std::strcpy(block.userName, "Test Person");
    std::strcpy(block.timeZone, "+0200");
    block.batteryAlarmLimit = 20;
    block.memoryAlarmLimit = 10;
    block.item5 = 1;
    block.batteryAlarmOn = 1;
    block.memoryAlarmOn = 0;
    const int clock[7] = {3, 5, 9, 2, 3, 1, 14}; // 2014-03-02 09:05:03, a Sunday
    std::memcpy(block.clock, clock, sizeof clock);
    block.shutdownMinutes = 30;
    block.batteryLevel = 87;
    block.measurementCount = 4;
    block.freeMemory = 64;
    std::memcpy(block.serial, "123456789012", 12); // all twelve bytes, no terminator
    return block;
}

TEST(HartwatchRecordsTest, SettingsFromTheDriverBlock) {
    HartwatchSettings s;
    ASSERT_TRUE(settingsFromBlock(sampleBlock(), s));
    EXPECT_EQ(s.userName, "Test Person");
    EXPECT_EQ(s.timeZoneText, "+0200");
    EXPECT_EQ(s.clock, TDateTime::encode(2014, 3, 2, 9, 5, 3));
    EXPECT_EQ(s.batteryAlarmLimit, 20);
    EXPECT_EQ(s.memoryAlarmLimit, 10);
    EXPECT_EQ(s.batteryAlarmOn, 1);
    EXPECT_EQ(s.memoryAlarmOn, 0);
    EXPECT_EQ(s.shutdownMinutes, 30);
    EXPECT_EQ(s.batteryLevel, 87);
    EXPECT_EQ(s.logCount, 4);
    EXPECT_EQ(s.freeMemory, 64);
    // The serial fills its twelve bytes without a terminator, so it has to be read by length; a
    // plain C string read would run on past the field.
    EXPECT_EQ(s.serial, "123456789012");
}

TEST(HartwatchRecordsTest, InvalidRecorderClockRefusesTheSettings) {
    DeviceSettingsBlock block = sampleBlock();
    // Element 4 is the month. The clock must be found invalid before any field is stored, since
    // the caller's settings have to stay as they were.
    block.clock[4] = 13;
    HartwatchSettings s;
    s.userName = "kept";
    EXPECT_FALSE(settingsFromBlock(block, s));
    EXPECT_EQ(s.userName, "kept");
}

TEST(HartwatchRecordsTest, BlockToWriteHasTheWritableItemsOnly) {
    HartwatchSettings s;
    ASSERT_TRUE(settingsFromBlock(sampleBlock(), s));
    // Both texts are longer than their fields: the time zone is cut to five characters and the
    // name to 32, so the euro sign in position 41 is gone before it could matter.
    s.timeZoneText = "+0200 and more";
    s.userName = QString(40, QChar('n')) + QChar(0x20AC);
    const DeviceSettingsBlock block = blockFromSettings(s);
    EXPECT_STREQ(block.timeZone, "+0200");
    EXPECT_EQ(std::string(block.userName), std::string(32, 'n'));
    EXPECT_EQ(block.item5, 1);
    EXPECT_EQ(block.batteryAlarmLimit, 20);
    EXPECT_EQ(block.shutdownMinutes, 30);
    // All seven numbers come back unchanged, with 1 for Sunday in the sixth and 2014 as 14 in the
    // last.
    const int clock[7] = {3, 5, 9, 2, 3, 1, 14};
    EXPECT_EQ(std::memcmp(block.clock, clock, sizeof clock), 0);
    // Battery level, log count and serial are values the recorder reports, so they stay zero in a
    // block to write although the settings hold them.
    EXPECT_EQ(block.batteryLevel, 0);
    EXPECT_EQ(block.measurementCount, 0);
    EXPECT_EQ(block.serial[0], 0);

    // The name is written in Latin-1: ö becomes the single byte 0xF6, and the euro sign, which
    // Latin-1 does not have, becomes a question mark.
    s.userName = QString::fromUtf8("Jörg €");
    EXPECT_STREQ(blockFromSettings(s).userName, "J\xF6rg ?");
}

TEST(HartwatchRecordsTest, LogStartFallsBackForAnInvalidClock) {
    MeasurementInfoBlock info{};
    info.firstSecond = 2;
    info.firstMinute = 7;
    info.firstHour = 9;
    info.firstDay = 5;
    info.firstMonth = 3;
    info.firstYear = 14;
    EXPECT_EQ(logStartFromInfo(info), TDateTime::encode(2014, 3, 5, 9, 7, 2));
    // Unlike the settings, a log with an invalid clock is not refused but gets a fixed start.
    info.firstMonth = 13;
    EXPECT_EQ(logStartFromInfo(info), TDateTime::encode(2000, 1, 1));
}

TEST(HartwatchRecordsTest, LogsOrderByStart) {
    HartwatchLog early;
    early.start = TDateTime::encode(2014, 3, 5, 9);
    HartwatchLog late;
    late.start = TDateTime::encode(2014, 3, 5, 10);
    EXPECT_TRUE(hartwatchLogStartLess(&early, &late));
    EXPECT_FALSE(hartwatchLogStartLess(&late, &early));
    // A log must not be less than itself; std::sort and its relatives require a strict ordering.
    EXPECT_FALSE(hartwatchLogStartLess(&early, &early));
}

TEST(HartwatchRecordsTest, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(dayOfWeek(TDateTime::encode(2014, 3, 2)), 1);   // Sunday
    EXPECT_EQ(dayOfWeek(TDateTime::encode(2014, 3, 8)), 7);   // Saturday
    // 1899-12-30 is day 0 of the VCL's TDateTime, so a weekday worked out from the day number is
    // tried at its origin.
    EXPECT_EQ(dayOfWeek(TDateTime::encode(1899, 12, 30)), 7); // Saturday
}

} // namespace
