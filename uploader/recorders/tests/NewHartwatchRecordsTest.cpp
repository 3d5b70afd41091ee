#include "recorders/NewHartwatchRecords.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(NewHartwatchRecordsTest, ClockConversions) {
    const HW2_DeviceTime clock{14, 5, 3, 9, 3, 2, 7}; // 2014-03-05 09:07:02, a Wednesday
    EXPECT_EQ(clockToDateTime(clock), TDateTime::encode(2014, 3, 5, 9, 7, 2));
    const HW2_DeviceTime back = dateTimeToClock(TDateTime::encode(2014, 3, 5, 9, 7, 2, 999));
    EXPECT_EQ(std::memcmp(&back, &clock, sizeof clock), 0);

    const auto [low, high] = packClock(clock);
    EXPECT_EQ(std::uint32_t(low), 0x0903050Eu);
    EXPECT_EQ(std::uint32_t(high), 0x00070203u);

    for (const HW2_DeviceTime invalid :
         {HW2_DeviceTime{14, 31, 2, 9, 0, 0, 0}, HW2_DeviceTime{14, 5, 13, 9, 0, 0, 0},
          HW2_DeviceTime{255, 255, 255, 255, 255, 255, 255}, HW2_DeviceTime{14, 5, 3, 24, 0, 0, 0}})
        EXPECT_FALSE(clockToDateTime(invalid));
}

TEST(NewHartwatchRecordsTest, AxisClamping) {
    const std::pair<std::int16_t, std::int8_t> cases[] = {
        {-200, -128}, {5, 5}, {300, 127}, {-128, -128}, {127, 127}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clampAxis(in), out) << in;
}

TEST(NewHartwatchRecordsTest, BinaryCodedDecimal) {
    EXPECT_EQ(bcdValue(0x25), 25);
    EXPECT_EQ(bcdValue(0x01), 1);
    EXPECT_EQ(bcdValue(0x99), 99);
    EXPECT_FALSE(bcdValue(0x1A));
    EXPECT_FALSE(bcdValue(0xA1));
}

HW2_DeviceStatus sampleStatus() {
    HW2_DeviceStatus status{};
    status.deviceTime = {24, 15, 3, 10, 5, 0, 30};
    status.usageSeconds = 36000;
    status.lifetimeMeasurements = 12;
    std::memcpy(status.deviceSerial, "HW1234ABCDEF", 12);
    status.freeMemoryPercentage = 75;
    status.batteryLevel = 80;
    status.firmwareMinor = 0x25;
    status.firmwareMajor = 0x01;
    return status;
}

TEST(NewHartwatchRecordsTest, StatusConversion) {
    const auto info = infoFromStatus(sampleStatus());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->serial, "HW1234ABCDEF");
    EXPECT_EQ(info->firmwareMajor, 1);
    EXPECT_EQ(info->firmwareMinor, 25);
    EXPECT_EQ(info->usageSeconds, 36000u);
    EXPECT_EQ(info->lifetimeMeasurements, 12);
    EXPECT_EQ(info->freeMemoryPercentage, 75);
    EXPECT_EQ(info->batteryLevel, 80);
    EXPECT_EQ(info->deviceClock, TDateTime::encode(2024, 3, 15, 10, 30, 0));

    HW2_DeviceStatus shortSerial = sampleStatus();
    std::memcpy(shortSerial.deviceSerial, "AB\0DEFGHIJKL", 12);
    EXPECT_EQ(infoFromStatus(shortSerial)->serial, "AB");

    HW2_DeviceStatus badFirmware = sampleStatus();
    badFirmware.firmwareMajor = 0x1A;
    EXPECT_FALSE(infoFromStatus(badFirmware));
    HW2_DeviceStatus badClock = sampleStatus();
    badClock.deviceTime.mon = 0;
    EXPECT_FALSE(infoFromStatus(badClock));
}

TEST(NewHartwatchRecordsTest, ListEntryWithUnreadableClocks) {
    HW2_MeasurementInfo info{};
    info.guid = 1001;
    info.accSampleIntervalUs = 20000;
    info.gRange = 2;
    info.sampleWidth = 14;
    info.startTime = {24, 1, 1, 8, 1, 0, 0};
    std::memset(&info.endTime, 0xFF, sizeof info.endTime);
    NewHartwatchLog log = logFromInfo(info);
    EXPECT_EQ(log.id, 1001u);
    EXPECT_EQ(log.start, TDateTime::encode(2024, 1, 1, 8));
    EXPECT_EQ(log.end.toMilliseconds(), TDateTime::encode(2024, 1, 1, 9).toMilliseconds());
    EXPECT_EQ(log.accInterval, accIntervalSeconds(20000));
    EXPECT_TRUE(log.is14Bit);
    EXPECT_EQ(log.gRange, 2);
    EXPECT_EQ(log.durationMs, 0);
    EXPECT_TRUE(log.rr->empty() && log.acc8->empty() && log.acc16->empty());

    info.sampleWidth = 8;
    std::memset(&info.startTime, 0, sizeof info.startTime);
    log = logFromInfo(info);
    EXPECT_FALSE(log.is14Bit);
    EXPECT_EQ(log.start, TDateTime::encode(2000, 1, 1));
}

TEST(NewHartwatchRecordsTest, LogCopiesShareTheirSeries) {
    NewHartwatchLog a;
    NewHartwatchLog b = a;
    a.rr->push_back(800);
    a.acc16->push_back({});
    EXPECT_EQ(b.rr->size(), 1u);
    EXPECT_EQ(b.acc16->size(), 1u);
    EXPECT_NE(NewHartwatchLog().rr, a.rr);
}

} // namespace
