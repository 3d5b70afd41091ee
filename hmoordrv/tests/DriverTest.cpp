// The export operations over simulated recorders, with a sleeper that records every wait.
#include "hmoordrv/Driver.h"

#include "hmoordrv/TermiosPort.h"
#include "hmoordrv/tests/TestSupport.h"
#include "simulators/hmoor/PtyRecorder.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace hmoor {
namespace {

using hmoorsim::Faults;
using hmoorsim::PtyRecorder;
using hmoorsim::RecorderState;

// A recorder with one measurement, whose values the measurement tests below expect back.
RecorderState recorderState(int serial) {
    RecorderState state;
    state.serialNumber = serial;
    hmoorsim::Measurement measurement;
    measurement.start = {3, 5, 9, 2, 3, 1, 14};
    // The all-zero end clock is what makes the driver report noEnd as 1.
    measurement.end = {0, 0, 0, 0, 0, 0, 0};
    measurement.extraField = 7;
    // Four 16-bit values, so the information reply announces 8 bytes of data.
    measurement.data = hmoorsim::rrData({800, 0, 0, 790});
    state.measurements.push_back(measurement);
    return state;
}

// Keeps the write commands alone, so reads that go with a write do not disturb the comparison.
std::vector<std::string> settingsWrites(const PtyRecorder& recorder) {
    std::vector<std::string> writes;
    for (const std::string& text : recorder.commandTexts()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (text.rfind("CS", 0) == 0)
            writes.push_back(text);
    }
    return writes;
}

PortLister listing(std::vector<std::string> paths) {
    // The paths are captured by value, because the lister is called long after the argument is
    // gone.
    return [paths](std::vector<std::string>& out) {
        out = paths;
        return 0;
    };
}

// One recorder, found and current.
class OneRecorder : public ::testing::Test {
protected:
    // Runs the discovery each test depends on; a fatal failure here skips the test body.
    void SetUp() override {
        int count = 0;
        ASSERT_EQ(driver.getDeviceCount(&count), 0);
        ASSERT_EQ(count, 1);
        // Drops the CGS that discovery sent, so each test sees its own commands alone.
        recorder.clearCommands();
    }
    // Reads the settings, which also fills the driver's cache, and forgets the commands this took.
    DeviceSettingsBlock readSettings() {
        DeviceSettingsBlock block{};
        EXPECT_EQ(driver.getDeviceSettings(&block), 0);
        recorder.clearCommands();
        return block;
    }

    // Must be declared before the driver: members are initialised in order, and the driver's
    // initialiser asks this one for its port path.
    PtyRecorder recorder{recorderState(123456)};
    test::RecordingTiming timing;
    Driver driver{listing({recorder.portPath()}), termiosPortOpener(), timing};
};

TEST_F(OneRecorder, ReadsEverySetting) {
    DeviceSettingsBlock block{};
    ASSERT_EQ(driver.getDeviceSettings(&block), 0);
    EXPECT_STREQ(block.userName, "Test Person");
    EXPECT_STREQ(block.timeZone, "+0200");
    EXPECT_EQ(block.batteryAlarmLimit, 20);
    EXPECT_EQ(block.memoryAlarmLimit, 10);
    EXPECT_EQ(block.item5, 1);
    EXPECT_EQ(block.batteryAlarmOn, 1);
    EXPECT_EQ(block.memoryAlarmOn, 0);
    // The clock runs second, minute, hour, day, month, weekday, year, so this is 09:05:03 on 2
    // March 2014.
    EXPECT_EQ(std::vector<int>(block.clock, block.clock + 7), (std::vector<int>{3, 5, 9, 2, 3, 1, 14}));
    EXPECT_EQ(block.shutdownMinutes, 30);
    EXPECT_EQ(block.batteryLevel, 87);
    EXPECT_EQ(block.measurementCount, 1);
    EXPECT_EQ(block.freeMemory, 64);
    EXPECT_STREQ(block.serial, "HV123456");
    // The order is part of the expectation: the user name and the clock are read after all other
    // items.
    EXPECT_EQ(recorder.commandTexts(),
              (std::vector<std::string>{"CG2", "CG3", "CG4", "CG5", "CG6", "CG7", "CG9", "CGB", "CGC", "CGM",
                                        "CGS", "CG1", "CG8"}));
    // The block has no padding, so memcmp compares its fields alone, including the bytes behind
    // each text's terminator.
    EXPECT_EQ(std::memcmp(&driver.devices().current()->cache, &block, sizeof block), 0);
}

// Each case spoils one reply and expects the code of that step: 4 for time zone or serial, 2 for
// the user name, 6 for any other item.
TEST_F(OneRecorder, SettingsReadFailuresNameTheirStep) {
    const std::pair<Faults, int> cases[] = {
        {[] {
             Faults f;
             f.ignoredCommands = {"CG2"};
             return f;
         }(),
         4},
        {[] {
             Faults f;
             f.ignoredCommands = {"CG4"};
             return f;
         }(),
         6},
        {[] {
             Faults f;
             f.ignoredCommands = {"CGS"};
             return f;
         }(),
         4},
        {[] {
             Faults f;
             f.ignoredCommands = {"CG1"};
             return f;
         }(),
         2},
        {[] {
             Faults f;
             f.ignoredCommands = {"CG8"};
             return f;
         }(),
         6},
        {[] {
             Faults f;
             // userName has 33 bytes with its terminator, so 33 characters are one too many and
             // the read must fail.
             f.replyBodies["CG1"] = "1:" + std::string(33, 'n');
             return f;
         }(),
         2},
        {[] {
             Faults f;
             // Seven characters leave no room for the terminator in the 7-byte timeZone.
             f.replyBodies["CG2"] = "2:+020000";
             return f;
         }(),
         4},
    };
    // All cases share one driver, and a failed read must not leave parts of a reply in its cache.
    for (const auto& [faults, result] : cases) {
        recorder.setFaults(faults);
        DeviceSettingsBlock block{};
        EXPECT_EQ(driver.getDeviceSettings(&block), result);
        // The cache keeps what it held: never read.
        EXPECT_EQ(driver.devices().current()->cache.serial[0], '\0');
    }
}

TEST_F(OneRecorder, WritesOnlyWhatDiffersFromTheCache) {
    const DeviceSettingsBlock read = readSettings();

    // A block equal to the cache sends nothing at all.
    EXPECT_EQ(driver.setDeviceSettings(&read), 0);
    EXPECT_TRUE(recorder.commandTexts().empty());

    DeviceSettingsBlock shutdown = read;
    shutdown.shutdownMinutes = 45;
    EXPECT_EQ(driver.setDeviceSettings(&shutdown), 0);
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CS9:45"}));
    EXPECT_EQ(recorder.state().integers['9'], 45);
    // The long wait belongs to the clock command and must not slow down other writes.
    EXPECT_FALSE(timing.asked(kCs8ReplyWaitMs));

    // The cache is not updated by a write: the same block is sent again.
    recorder.clearCommands();
    EXPECT_EQ(driver.setDeviceSettings(&shutdown), 0);
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CS9:45"}));
}

TEST_F(OneRecorder, ClockChangeSendsOneCs8AndWaits10Seconds) {
    RecorderState other = recorder.state();
    // The simulated recorder starts with the very clock written below. Without another one in the
    // cache there would be no difference and no CS8.
    other.clock = {0, 0, 0, 1, 1, 7, 13};
    recorder.setState(other);
    DeviceSettingsBlock block = readSettings();
    const std::int32_t known[7] = {3, 5, 9, 2, 3, 1, 14}; // 09:05:03 on Sunday 2 March 2014
    std::copy(std::begin(known), std::end(known), block.clock);
    // Forgets the waits of discovery and reading, so the count below covers the write alone.
    timing.sleeps.clear();

    EXPECT_EQ(driver.setDeviceSettings(&block), 0);
    // Each field takes two digits: 03 05 09 02 03 01 14.
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CS8:03050902030114"}));
    EXPECT_EQ(std::count(timing.sleeps.begin(), timing.sleeps.end(), kCs8ReplyWaitMs), 1);
    EXPECT_EQ(recorder.state().clock, (hmoorsim::ClockFields{3, 5, 9, 2, 3, 1, 14}));
}

// The recorder stores 8-bit text: a name in it goes out as it is, and the clock with it.
TEST_F(OneRecorder, EightBitUserNameIsSentWithTheClock) {
    const std::string name = "P\xe4ivi \xd6stman";
    RecorderState other = recorder.state();
    other.clock = {0, 0, 0, 1, 1, 7, 13};
    recorder.setState(other);
    DeviceSettingsBlock block = readSettings();
    // copy adds no terminator; it has to come from the bytes behind the name, which readSettings
    // zeroed before the read.
    name.copy(block.userName, sizeof block.userName - 1);
    const std::int32_t known[7] = {3, 5, 9, 2, 3, 1, 14};
    std::copy(std::begin(known), std::end(known), block.clock);
    EXPECT_EQ(driver.setDeviceSettings(&block), 0);
    // The name is sent one byte per character, and before the clock.
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CS1:" + name, "CS8:03050902030114"}));
    EXPECT_EQ(recorder.state().userName, name);
}

TEST_F(OneRecorder, RefusalStopsTheRest) {
    DeviceSettingsBlock block = readSettings();
    block.batteryAlarmLimit = 25;
    block.memoryAlarmLimit = 15;
    block.shutdownMinutes = 60;
    Faults faults;
    // The recorder answers the write of item 3 with the character '2'.
    faults.refusals['3'] = '2';
    recorder.setFaults(faults);
    // 50 is the character code of '2', passed through as the result.
    EXPECT_EQ(driver.setDeviceSettings(&block), 50);
    // Items 4 and 9 differ too, but are not sent after the refusal.
    EXPECT_EQ(settingsWrites(recorder), (std::vector<std::string>{"CS3:25"}));

    recorder.setFaults({});
    recorder.clearCommands();
    // Replaces the whole map, so item 3 is accepted now and item 4 is refused with '1', code 49.
    faults.refusals = {{'4', '1'}};
    recorder.setFaults(faults);
    EXPECT_EQ(driver.setDeviceSettings(&block), 49);
    // Item 3 goes out again because the refused write left the cache as it was.
    EXPECT_EQ(settingsWrites(recorder), (std::vector<std::string>{"CS3:25", "CS4:15"}));
    EXPECT_EQ(recorder.state().integers['3'], 25); // items before the refusal stay written
}

TEST_F(OneRecorder, WriteWithoutCacheReadsTheSettingsFirst) {
    DeviceSettingsBlock block = readSettings();
    // A new discovery gives a node with an empty cache.
    int count = 0;
    // Rediscovery is what empties the cache here; the recorder itself is unchanged.
    ASSERT_EQ(driver.getDeviceCount(&count), 0);
    recorder.clearCommands();
    block.userName[0] = 'X';
    EXPECT_EQ(driver.setDeviceSettings(&block), 0);
    const auto texts = recorder.commandTexts();
    // Thirteen reads fill the cache, then the one changed item is written.
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts.front(), "CG2");
    EXPECT_EQ(texts.back(), "CS1:Xest Person");
}

TEST_F(OneRecorder, UnsafeValuesAreRefusedBeforeAnythingIsSent) {
    // The cache must be filled first, or the write would begin by reading and the check for no
    // commands would fail.
    const DeviceSettingsBlock read = readSettings();
    struct Case {
        const char* name;
        void (*change)(DeviceSettingsBlock&);
        // 1 stands for a refused name or time zone, 2 for a refused clock.
        int result;
    };
    const Case cases[] = {
        {"second command in the user name",
         [](DeviceSettingsBlock& b) { std::strcpy(b.userName, "A\rCGERASE"); }, 1},
        {"line feed in the time zone", [](DeviceSettingsBlock& b) { std::strcpy(b.timeZone, "+02\n0"); }, 1},
        {"lead byte in the user name", [](DeviceSettingsBlock& b) { std::strcpy(b.userName, "A\x88"); }, 1},
        {"unterminated user name",
         [](DeviceSettingsBlock& b) { std::memset(b.userName, 'a', sizeof b.userName); }, 1},
        {"clock field above 99", [](DeviceSettingsBlock& b) { b.clock[6] = 100; }, 2},
        {"negative clock field", [](DeviceSettingsBlock& b) { b.clock[0] = -1; }, 2},
    };
    // The shutdown time differs in every case, so an empty command list shows that the checks come
    // before the first write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSettingsBlock block = read;
        block.shutdownMinutes = 99; // a safe change that must not be sent either
        c.change(block);
        EXPECT_EQ(driver.setDeviceSettings(&block), c.result);
        EXPECT_TRUE(recorder.commandTexts().empty());
    }
}

TEST_F(OneRecorder, MeasurementInformationAndData) {
    MeasurementInfoBlock info{};
    ASSERT_EQ(driver.getMeasurementInfo(1, &info), 0);
    EXPECT_EQ(info.firstHour, 9);
    // Weekday and year change places between reply and record, so both are checked.
    EXPECT_EQ(info.firstWeekday, 1);
    EXPECT_EQ(info.firstYear, 14);
    EXPECT_EQ(info.noEnd, 1);
    EXPECT_EQ(info.extraField, 7);
    EXPECT_EQ(info.dataLength, 8);

    std::uint16_t values[4] = {};
    void* buffer = values;
    ASSERT_EQ(driver.getMeasurementData(1, &buffer), 0);
    // The data arrives in the caller's buffer as 16-bit values in host order.
    EXPECT_EQ(std::vector<std::uint16_t>(values, values + 4), (std::vector<std::uint16_t>{800, 0, 0, 790}));
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CGI001", "CGD001"}));
}

TEST_F(OneRecorder, MeasurementArguments) {
    MeasurementInfoBlock info{};
    // Number 0 lies within 0-999 and is sent like any other.
    EXPECT_EQ(driver.getMeasurementInfo(0, &info), 0);
    EXPECT_EQ(recorder.commandTexts(), (std::vector<std::string>{"CGI000"}));
    recorder.clearCommands();

    std::uint8_t bytes[16] = {};
    void* buffer = bytes;
    // A valid pointer to a null buffer is a separate case from a null pointer.
    void* none = nullptr;
    EXPECT_EQ(driver.getMeasurementInfo(-1, &info), 1);
    EXPECT_EQ(driver.getMeasurementInfo(1000, &info), 1);
    EXPECT_EQ(driver.getMeasurementInfo(1, nullptr), 1);
    EXPECT_EQ(driver.getMeasurementData(-1, &buffer), 1);
    EXPECT_EQ(driver.getMeasurementData(1, nullptr), 1);
    EXPECT_EQ(driver.getMeasurementData(1, &none), 1);
    // Information was read for number 0 above, which does not count for number 1.
    EXPECT_EQ(driver.getMeasurementData(1, &buffer), 1); // no information read: no known size
    EXPECT_TRUE(recorder.commandTexts().empty());
}

// The information promised 8 bytes and the caller sized its buffer by it, so a block of 10 must
// fail instead of being copied.
TEST_F(OneRecorder, DataLongerThanItsInformationIsRefused) {
    MeasurementInfoBlock info{};
    ASSERT_EQ(driver.getMeasurementInfo(1, &info), 0);
    Faults faults;
    faults.dataHeader = "SIZE0000010";
    recorder.setFaults(faults);
    std::uint8_t bytes[8] = {};
    void* buffer = bytes;
    EXPECT_EQ(driver.getMeasurementData(1, &buffer), 4);
}

TEST_F(OneRecorder, DataShorterThanItsInformationIsAFailedRead) {
    MeasurementInfoBlock info{};
    ASSERT_EQ(driver.getMeasurementInfo(1, &info), 0);
    ASSERT_EQ(info.dataLength, 8);
    // The explicit length is needed because the data contains zero bytes. Low byte first, 20 03 is
    // 0x0320 or 800, and 16 03 is 0x0316 or 790.
    const std::string values("\x20\x03\x00\x00\x00\x00\x16\x03", 8); // 800, 0, 0, 790
    const struct {
        const char* name;
        std::string block; // header and data, before CR LF '>'
        int result;
    } cases[] = {
        {"no data at all", "SIZE0000000", 4},
        {"half the data", "SIZE0000004" + values.substr(0, 4), 4},
        {"all of it", "SIZE0000008" + values, 0},
    };
    // The information is read once and stays valid across the cases, even after a failed data
    // read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults;
        faults.replyBodies["CGD001"] = c.block;
        recorder.setFaults(faults);
        std::uint8_t bytes[8] = {};
        void* buffer = bytes;
        // A block that is well formed but shorter than announced gives 4, the same code as a
        // failed reply.
        EXPECT_EQ(driver.getMeasurementData(1, &buffer), c.result);
    }
}

TEST_F(OneRecorder, EraseAsksFor40Seconds) {
    MeasurementInfoBlock info{};
    ASSERT_EQ(driver.getMeasurementInfo(1, &info), 0);
    // Leaves the erase's own waits as the sole ones recorded.
    timing.sleeps.clear();
    EXPECT_EQ(driver.removeMeasurements(), 0);
    EXPECT_TRUE(timing.asked(kEraseReplyWaitMs));
    EXPECT_TRUE(recorder.state().measurements.empty());

    // The data sizes known before the erase are gone.
    std::uint8_t bytes[8] = {};
    void* buffer = bytes;
    // 1 means no information is known, so nothing may be read until getMeasurementInfo is called
    // again.
    EXPECT_EQ(driver.getMeasurementData(1, &buffer), 1);

    Faults faults;
    // A reply that is not the expected confirmation must count as a failed erase.
    faults.replyBodies["CGERASE"] = "E";
    recorder.setFaults(faults);
    EXPECT_EQ(driver.removeMeasurements(), 1);
}

// Lists five ports of which two hold usable recorders, to show that one bad port does not stop
// discovery and that the three ways to select count differently.
TEST(Discovery, FindsRecordersAndSelects) {
    PtyRecorder silent;
    silent.setFaults([] {
        Faults f;
        f.silent = true;
        return f;
    }());
    PtyRecorder first(recorderState(111111));
    // Its serial reads as 0, the value parseSerialReply gives for a reply that is not a
    // recorder's, so it is left out.
    PtyRecorder serialZero(recorderState(0));
    PtyRecorder second(recorderState(222222));
    test::RecordingTiming timing;
    // Positions count from 0: silent 0, missing port 1, first 2, serial zero 3, second 4.
    Driver driver(listing({silent.portPath(), "/nonexistent/port", first.portPath(), serialZero.portPath(),
                           second.portPath()}),
                  termiosPortOpener(), timing);

    int count = -1;
    ASSERT_EQ(driver.getDeviceCount(&count), 0);
    EXPECT_EQ(count, 2);
    // After discovery the first recorder found is the current one.
    EXPECT_EQ(driver.devices().current()->serial, 111111);
    EXPECT_EQ(driver.devices().current()->index, 1);
    // Discovery asks a recorder for its serial number and nothing else.
    EXPECT_EQ(first.commandTexts(), (std::vector<std::string>{"CGS"}));

    EXPECT_EQ(driver.selectDevice_CommPort(0), 1); // the first bridge port holds no recorder
    // Ports without a recorder keep their position, so the second recorder is at 4 although its
    // list index is 2.
    EXPECT_EQ(driver.selectDevice_CommPort(4), 0);
    EXPECT_EQ(driver.devices().current()->serial, 222222);
    EXPECT_EQ(driver.selectDevice_Index(1), 0);
    EXPECT_EQ(driver.devices().current()->serial, 111111);
    EXPECT_EQ(driver.selectDevice_SerialNumber(222222), 0);
    EXPECT_EQ(driver.devices().current()->serial, 222222);
    // The index starts at 1 and two recorders are listed, so 0, -1 and 3 all lie outside.
    for (const int index : {0, -1, 3})
        EXPECT_EQ(driver.selectDevice_Index(index), 1) << index;
    EXPECT_EQ(driver.selectDevice_SerialNumber(0), 1);
    // A port whose recorder was left out cannot be selected by position either.
    EXPECT_EQ(driver.selectDevice_CommPort(3), 1);
}

TEST(Discovery, PortHeldByAnotherProgramIsLeftOut) {
    PtyRecorder recorder(recorderState(111111));
    // A separate open has its own flock, so it conflicts with the driver's even within one
    // process.
    const int other = ::open(recorder.portPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    test::RecordingTiming timing;
    Driver driver(listing({recorder.portPath()}), termiosPortOpener(), timing);
    int count = -1;
    EXPECT_EQ(driver.getDeviceCount(&count), 5);
    EXPECT_EQ(count, 0);
    // The lock fails before anything is written, so the holder of the port is not disturbed.
    EXPECT_TRUE(recorder.commandTexts().empty());
    ::close(other);
}

TEST(Discovery, RediscoveryClosesOldPortsAndListFailureKeepsTheList) {
    PtyRecorder recorder(recorderState(111111));
    test::RecordingTiming timing;
    // The lister below captures this by reference, which lets the test make a later discovery
    // fail.
    int listResult = 0;
    Driver driver(
        [&](std::vector<std::string>& paths) {
            paths = {recorder.portPath()};
            return listResult;
        },
        termiosPortOpener(), timing);
    int count = 0;
    ASSERT_EQ(driver.getDeviceCount(&count), 0);
    // Reopening the same port needs the old one closed (the lock is exclusive).
    ASSERT_EQ(driver.getDeviceCount(&count), 0);
    EXPECT_EQ(count, 1);

    // The lister still fills in a path, but its non-zero result must be returned and the path
    // ignored.
    listResult = 1;
    count = -1;
    EXPECT_EQ(driver.getDeviceCount(&count), 1);
    // The count is that of the kept list, not 0 and not the -1 set before the call.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(driver.devices().ready());
    // The recorder from the earlier discovery can still be selected.
    EXPECT_EQ(driver.selectDevice_Index(1), 0);
}

TEST(Discovery, WithoutRecordersEveryExportFailsAsNotReady) {
    test::RecordingTiming timing;
    Driver driver(listing({}), termiosPortOpener(), timing);
    int count = -1;
    // An empty port list is no error of the listing: the result is 5, none found, and not 1.
    EXPECT_EQ(driver.getDeviceCount(&count), 5);
    EXPECT_EQ(count, 0);
    DeviceSettingsBlock block{};
    MeasurementInfoBlock info{};
    std::uint8_t bytes[4];
    void* buffer = bytes;
    EXPECT_EQ(driver.getDeviceSettings(&block), 1);
    // Writing settings reports not ready as 5, since 1 already means an item that was not sent;
    // the other operations use 1.
    EXPECT_EQ(driver.setDeviceSettings(&block), 5);
    EXPECT_EQ(driver.getMeasurementInfo(1, &info), 1);
    EXPECT_EQ(driver.getMeasurementData(1, &buffer), 1);
    EXPECT_EQ(driver.removeMeasurements(), 1);
    EXPECT_EQ(driver.selectDevice_CommPort(0), 1);
    EXPECT_EQ(driver.selectDevice_Index(1), 1);
    EXPECT_EQ(driver.selectDevice_SerialNumber(1), 1);
    // With no recorder to talk to, no call may spend time in a protocol wait.
    EXPECT_TRUE(timing.sleeps.empty());
}

} // namespace
} // namespace hmoor
