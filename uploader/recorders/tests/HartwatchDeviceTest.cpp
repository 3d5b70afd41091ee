/*
 * Checks HartwatchDevice against a scripted driver, above all how it deals with failing calls and
 * odd log data. The fixture passes the device a FakeHmoorApi and a RecordingSleeper, so a test
 * scripts failures, makes one device call and then compares the driver calls and the pauses asked
 * for. Reads and writes get three tries with a pause of 1000 ms after each failure, while an erase
 * gets one try. The log tests feed raw bytes and check the decoded intervals, the start and the
 * flags.
 */
#include "recorders/HartwatchDevice.h"

#include "FakeHmoorApi.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class HartwatchDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Second first and the year without its century last: 2014-03-02 09:05:03.
        // settingsFromBlock refuses a block with an invalid clock, so the fixture needs a valid
        // one.
        const int clock[7] = {3, 5, 9, 2, 3, 1, 14};
        std::memcpy(api.settings.clock, clock, sizeof clock);
        std::strcpy(api.settings.timeZone, "+0200");
        api.settings.measurementCount = 2;
    }

    FakeHmoorApi api;
    RecordingSleeper sleeper;
    // Declared after api and sleeper, so both exist before the device is built and outlive it.
    HartwatchDevice device{api, sleeper};
};

// The pause also follows the last failure: three failures give three pauses, not two. With five
// scripted failures the device still stops after the third call.
TEST_F(HartwatchDeviceTest, RetriesWaitOneSecondAfterEachFailure) {
    struct Case {
        int failures;
        bool read;
        std::vector<int> pauses;
    };
    for (const Case& c : {Case{0, true, {}}, Case{2, true, {1000, 1000}}, Case{3, false, {1000, 1000, 1000}},
                          Case{5, false, {1000, 1000, 1000}}}) {
        api.failuresLeft["getDeviceSettings"] = c.failures;
        api.calls.clear();
        sleeper.pauses.clear();
        HartwatchSettings settings;
        EXPECT_EQ(device.readSettings(settings), c.read) << c.failures;
        EXPECT_EQ(sleeper.pauses, c.pauses) << c.failures;
        EXPECT_EQ(api.count("getDeviceSettings"), std::min(c.failures + 1, 3)) << c.failures;
    }
}

// item5 is 0 in the fixture's settings, so the 1 in the written block is put there by the writing
// side.
TEST_F(HartwatchDeviceTest, WriteIsRetriedAndSendsItemFiveAsOne) {
    api.failuresLeft["setDeviceSettings"] = 1;
    HartwatchSettings settings;
    ASSERT_TRUE(device.readSettings(settings));
    settings.shutdownMinutes = 45;
    EXPECT_TRUE(device.writeSettings(settings));
    EXPECT_THAT(sleeper.pauses, ElementsAre(1000));
    ASSERT_EQ(api.written.size(), 1u);
    EXPECT_EQ(api.written[0].shutdownMinutes, 45);
    EXPECT_EQ(api.written[0].item5, 1);
}

// Values are two bytes, low byte first: 0x20, 0x03 is 0x0320, or 800. The two zero values are left
// out, and 800 + 790 gives the 1590 ms.
TEST_F(HartwatchDeviceTest, ReadLogDropsZerosAndSums) {
    api.logs = {FakeHmoorApi::log({0x20, 0x03, 0, 0, 0, 0, 0x16, 0x03})}; // 800, 0, 0, 790
    HartwatchLog log;
    log.index = 1;
    ASSERT_TRUE(device.readLog(log));
    EXPECT_THAT(*log.rr, ElementsAre(800, 790));
    EXPECT_EQ(log.durationMs, 1590);
    EXPECT_TRUE(log.hasData);
    EXPECT_EQ(log.start, TDateTime::encode(2014, 3, 5, 9, 7, 2));
    EXPECT_FALSE(log.noEnd);
}

// Five bytes hold two whole values, but the buffer must still take all five: rounding its size
// down to four would let the driver write past the end.
TEST_F(HartwatchDeviceTest, OddDataLengthFitsTheBuffer) {
    // The driver writes all five bytes; the last is no value.
    api.logs = {FakeHmoorApi::log({0x20, 0x03, 0x16, 0x03, 0x7F})};
    HartwatchLog log;
    log.index = 1;
    ASSERT_TRUE(device.readLog(log));
    EXPECT_THAT(*log.rr, ElementsAre(800, 790));
}

// One byte cannot hold a two-byte value, so the data is not asked for. The read still succeeds and
// has to empty rr, or old values would pass for this log's.
TEST_F(HartwatchDeviceTest, OneByteLogIsReadWithoutADataRequest) {
    api.logs = {FakeHmoorApi::log({0x20})};
    HartwatchLog log;
    log.index = 1;
    log.rr->push_back(1); // left from an earlier read
    ASSERT_TRUE(device.readLog(log));
    EXPECT_EQ(api.count("getMeasurementData"), 0);
    EXPECT_FALSE(log.hasData);
    EXPECT_TRUE(log.rr->empty());
}

// Month 13 gives no valid start. The log is kept with 2000-01-01 in its place, and the read counts
// as successful.
TEST_F(HartwatchDeviceTest, InvalidStartAndMissingEnd) {
    api.logs = {FakeHmoorApi::log({0x20, 0x03}, 13)};
    api.logs[0].info.noEnd = 1;
    HartwatchLog log;
    log.index = 1;
    ASSERT_TRUE(device.readLog(log));
    EXPECT_EQ(log.start, TDateTime::encode(2000, 1, 1));
    EXPECT_TRUE(log.noEnd);
}

TEST_F(HartwatchDeviceTest, ReadLogFailures) {
    HartwatchLog log;
    // Logs are numbered from 1, so 0 is refused before the driver is called at all.
    log.index = 0;
    EXPECT_FALSE(device.readLog(log));
    EXPECT_TRUE(api.calls.empty());

    api.logs = {FakeHmoorApi::log({0x20, 0x03})};
    log.index = 1;
    api.failuresLeft["getMeasurementData"] = 3;
    EXPECT_FALSE(device.readLog(log));
    // The tries belong to the single call: the information is fetched once, and only the data
    // request is repeated.
    EXPECT_EQ(api.count("getMeasurementInfo"), 1);
    EXPECT_EQ(api.count("getMeasurementData"), 3);
    EXPECT_EQ(sleeper.pauses.size(), 3u);
}

TEST_F(HartwatchDeviceTest, FindDeviceSelectsTheFirstRecorderFound) {
    EXPECT_TRUE(device.findDevice());
    EXPECT_THAT(api.calls, ElementsAre("getDeviceCount", "selectDevice_Index"));
    api.deviceCount = 0;
    api.calls.clear();
    EXPECT_FALSE(device.findDevice());
    // With a count of 0 nothing is selected.
    EXPECT_THAT(api.calls, ElementsAre("getDeviceCount"));
}

TEST_F(HartwatchDeviceTest, RemoveIsNotRetried) {
    // One scripted failure is enough: a second try would have succeeded and returned true.
    api.failuresLeft["removeMeasurements"] = 1;
    api.failureCode = 1;
    EXPECT_FALSE(device.removeMeasurements());
    EXPECT_TRUE(sleeper.pauses.empty());
    EXPECT_TRUE(device.removeMeasurements());
    EXPECT_TRUE(api.erased);
}

} // namespace
