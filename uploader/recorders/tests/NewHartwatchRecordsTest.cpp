/*
 * Checks the conversions between the driver's records and the program's own, using structs filled
 * by hand and no recorder. Clocks and firmware bytes that cannot be read give an empty result,
 * while a list entry gets substitute times instead. Downloaded data is added to an existing log,
 * whose is14Bit flag, set by logFromInfo from the sample width, decides which acceleration series
 * is filled.
 */
#include "recorders/NewHartwatchRecords.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(NewHartwatchRecordsTest, ClockConversions) {
    // The fields run year since 2000, day, month, hour, weekday, second, minute; the minute comes
    // last.
    const HW2_DeviceTime clock{14, 5, 3, 9, 3, 2, 7}; // 2014-03-05 09:07:02, a Wednesday
    EXPECT_EQ(clockToDateTime(clock), TDateTime::encode(2014, 3, 5, 9, 7, 2));
    const HW2_DeviceTime back = dateTimeToClock(TDateTime::encode(2014, 3, 5, 9, 7, 2, 999));
    // The byte comparison includes the weekday, which must be worked out from the date, and shows
    // that the 999 ms are dropped rather than rounded up.
    EXPECT_EQ(std::memcmp(&back, &clock, sizeof clock), 0);

    // The seven bytes are packed lowest first, four into the first integer and three into the
    // second, whose top byte stays zero.
    const auto [low, high] = packClock(clock);
    EXPECT_EQ(std::uint32_t(low), 0x0903050Eu);
    EXPECT_EQ(std::uint32_t(high), 0x00070203u);

    // In turn: 31 February, month 13, all bytes 0xFF, and hour 24.
    for (const HW2_DeviceTime invalid :
         {HW2_DeviceTime{14, 31, 2, 9, 0, 0, 0}, HW2_DeviceTime{14, 5, 13, 9, 0, 0, 0},
          HW2_DeviceTime{255, 255, 255, 255, 255, 255, 255}, HW2_DeviceTime{14, 5, 3, 24, 0, 0, 0}})
        EXPECT_FALSE(clockToDateTime(invalid));
}

TEST(NewHartwatchRecordsTest, AxisClamping) {
    // Values outside -128 to 127 stop at the nearer limit instead of wrapping; a plain cast would
    // turn 300 into 44.
    const std::pair<std::int16_t, std::int8_t> cases[] = {
        {-200, -128}, {5, 5}, {300, 127}, {-128, -128}, {127, 127}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clampAxis(in), out) << in;
}

TEST(NewHartwatchRecordsTest, BinaryCodedDecimal) {
    EXPECT_EQ(bcdValue(0x25), 25);
    EXPECT_EQ(bcdValue(0x01), 1);
    EXPECT_EQ(bcdValue(0x99), 99);
    // Each half byte must be a decimal digit: 0x25 is 2 * 10 + 5, but 0x1A fails in its low half
    // and 0xA1 in its high half.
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
    // The serial ends at the first zero byte, so the letters after it are ignored.
    std::memcpy(shortSerial.deviceSerial, "AB\0DEFGHIJKL", 12);
    EXPECT_EQ(infoFromStatus(shortSerial)->serial, "AB");

    HW2_DeviceStatus badFirmware = sampleStatus();
    badFirmware.firmwareMajor = 0x1A;
    EXPECT_FALSE(infoFromStatus(badFirmware));
    HW2_DeviceStatus badClock = sampleStatus();
    // Month 0 does not exist, and one unreadable field refuses the whole status.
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
    // With no readable end, the log is given one an hour after its start: 8:00 becomes 9:00.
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
    // Day and month 0 make the start unreadable, so it falls back to 1 January 2000.
    std::memset(&info.startTime, 0, sizeof info.startTime);
    log = logFromInfo(info);
    EXPECT_FALSE(log.is14Bit);
    EXPECT_EQ(log.start, TDateTime::encode(2000, 1, 1));
}

// Copying a log copies pointers to its series, so a beat added through one copy shows in the
// other. Logs constructed separately have series of their own.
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

namespace {

// Owns the arrays that record() points into, so it must outlive the returned record. The values in
// first differ from those in beats, so a log filled from the wrong series would show.
struct DownloadedData {
    std::vector<std::uint16_t> first{1, 2, 3};
    std::vector<std::uint16_t> beats{800, 0, 810};
    std::vector<HW2_AccSample> samples{{-200, 5, 300, {}, 0}, {1, -2, 3, {}, 20}};

    HW2_MeasurementData record() {
        HW2_MeasurementData data{};
        data.rrCount = int(first.size());
        data.rrValues = first.data();
        data.timedCount = int(beats.size());
        data.timedValues = beats.data();
        data.accCount = int(samples.size());
        data.accSamples = samples.data();
        return data;
    }
};

TEST(NewHartwatchRecordsTest, RrIsTheSecondSeriesWithoutZeros) {
    DownloadedData downloaded;
    NewHartwatchLog log;
    log.is14Bit = true;
    ASSERT_TRUE(fillFromMeasurementData(downloaded.record(), log));
    // Zero beats are dropped, and the duration is the sum of the rest: 800 + 810 = 1610 ms.
    EXPECT_EQ(*log.rr, (std::vector<std::uint16_t>{800, 810}));
    EXPECT_EQ(log.durationMs, 1610);
    ASSERT_EQ(log.acc16->size(), 2u);
    EXPECT_EQ(log.acc16->at(0), (AccData16bit{-200, 5, 300}));
    EXPECT_TRUE(log.acc8->empty());
}

TEST(NewHartwatchRecordsTest, EightBitSamplesAreClamped) {
    DownloadedData downloaded;
    // is14Bit keeps its default of false here, which selects the 8-bit series.
    NewHartwatchLog log;
    ASSERT_TRUE(fillFromMeasurementData(downloaded.record(), log));
    ASSERT_EQ(log.acc8->size(), 2u);
    EXPECT_EQ(log.acc8->at(0), (AccData8bit{-128, 5, 127}));
    EXPECT_EQ(log.acc8->at(1), (AccData8bit{1, -2, 3}));
    EXPECT_TRUE(log.acc16->empty());
}

TEST(NewHartwatchRecordsTest, CountsWithoutArrays) {
    DownloadedData downloaded;
    NewHartwatchLog log;
    HW2_MeasurementData data = downloaded.record();
    // The count still says 3, but a missing beat array is accepted as no beats. A missing sample
    // array with a count above zero is a failure, as is a negative count.
    data.timedValues = nullptr; // no beats at all
    EXPECT_TRUE(fillFromMeasurementData(data, log));
    EXPECT_TRUE(log.rr->empty());
    data.accSamples = nullptr;
    EXPECT_FALSE(fillFromMeasurementData(data, log));
    data = downloaded.record();
    data.accCount = -1;
    EXPECT_FALSE(fillFromMeasurementData(data, log));
}

} // namespace
