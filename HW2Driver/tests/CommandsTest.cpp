// Every command against a simulated recorder: request bytes, results, refusals and faults.
#include "Commands.h"

#include "Devices.h"
#include "Operations.h"
#include "SimulatorFixture.h"
#include "testsupport/Waiting.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace hw2;

namespace {

// Lookups use this lower-case form although the recorder is added as HW1234ABCDEF; the upper-case
// spelling finds no device.
constexpr const char* kSerial = "hw1234abcdef";

// Builds an expected request for comparison over its full length: the given bytes come first and
// every byte after them is 0xFF, so packet({'f'}) is 'f' followed by 0xFF to the end. The head
// must fit into a Packet, because the copy does not check its length.
Packet packet(std::initializer_list<uint8_t> head) {
    Packet p;
    p.fill(0xFF);
    std::copy(head.begin(), head.end(), p.begin());
    return p;
}

// Gives each test one simulated recorder holding three measurements, with helpers to replace its
// faults and to reduce the received requests to their command bytes. Tests count on these ids,
// beat counts and this order.
class CommandsTest : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        recorder = simulator.addRecorder("HW1234ABCDEF");
        // One plan is reused, so a changed field stays changed for the measurements after it:
        // 0x01020304 gets 40 beats and the default sample width, 77 gets 40 beats with 14-bit
        // samples, and 78 gets 3 beats, still 14-bit.
        hw2sim::RecordingPlan plan;
        plan.beats = 40;
        // The four bytes of this id all differ, so a request that sends them in the wrong order
        // cannot match.
        recorder->addMeasurement(hw2sim::makeMeasurement(0x01020304, plan));
        plan.fourteenBit = true;
        recorder->addMeasurement(hw2sim::makeMeasurement(77, plan));
        plan.beats = 3;
        recorder->addMeasurement(hw2sim::makeMeasurement(78, plan));
    }

    void TearDown() override {
        // Time-outs are set through a free function and not held by the fixture, so shortened
        // values would carry over into the next test unless they are put back here.
        setTimeouts({});
        SimulatorFixture::TearDown();
    }

    // Starts from default faults on every call, so the change replaces whatever was set before and
    // never adds to it.
    void setFaults(const std::function<void(hw2sim::Faults&)>& change) {
        hw2sim::Faults f;
        change(f);
        recorder->setFaults(f);
    }

    // Keeps only the first byte of each received packet, for tests that care which commands were
    // sent and in what order, not about their arguments.
    std::vector<uint8_t> commandBytes() const {
        std::vector<uint8_t> bytes;
        for (const auto& p : recorder->received()) {
            bytes.push_back(p[0]);
        }
        return bytes;
    }

    std::shared_ptr<hw2sim::Recorder> recorder;
};

// The exchange that reads the list while the recorder holds the fixture's three measurements: one
// 0x81 to start, then 0x83 three times. A download goes through it before asking for any data.
const std::vector<Packet> kListRequests = {packet({0x81}), packet({0x83}), packet({0x83}), packet({0x83})};

} // namespace

// Runs every row twice, first accepted and then with its command refused, and compares the whole
// request packets in the accepted round.
TEST_F(CommandsTest, RequestBytesResultsAndRefusals) {
    const auto k = hw2sim::Recorder::defaultSettings();
    // The settings travel as 66 bytes in two packets, each with 'j', a byte count and the bytes:
    // 62 bytes from offset 0, then 4 from offset 62. The expected content is the recorder's
    // defaults, because the write sends back what the row before it has read.
    Packet secondSettings = packet({'j', 4, k[62], k[63], k[64], k[65]});
    Packet firstSettings = packet({'j', 62});
    std::copy(k.begin(), k.begin() + 62, firstSettings.begin() + 2);
    HW2_DeviceStatus status{};
    HW2_DeviceSettings settings{};

    struct Case {
        const char* name;
        std::function<int()> call;
        std::vector<Packet> requests;
        // The command byte the simulator refuses in the second round. For the settings write it is
        // 'j', so the read with 'h' that precedes it still succeeds.
        uint8_t refusedCommand;
        int refusedResult;
    };
    // The order of the rows matters: the settings read fills the record that the settings write
    // sends, and the single delete needs its measurement before format and delete all clear the
    // rest. In the clock row the integers go out lowest byte first, so 0x0A030F18 becomes 0x18, a
    // zero byte, 0x0F, 0x03, 0x0A, and 0x1E2A05 becomes 0x05, 0x2A, 0x1E. The reboot sends only
    // the low byte of 0x102, which is 2, and gives 1 even when refused.
    const Case cases[] = {
        {"status",
         [&] { return getDeviceStatus(openDeviceBySerial(kSerial), &status); },
         {packet({'f'})},
         'f',
         0},
        {"settings read",
         [&] { return getDeviceSettings(openDeviceByIndex(0), &settings); },
         {packet({'h'})},
         'h',
         0},
        {"settings write",
         [&] { return setDeviceSettings(openDeviceByIndex(0), &settings); },
         {packet({'h'}), firstSettings, secondSettings},
         'j',
         0},
        {"clock",
         [&] { return setDeviceTime(openDeviceByIndex(0), 0x0A03'0F18, 0x1E2A05); },
         {packet({'d', 0x18, 0, 0x0F, 0x03, 0x0A, 0x05, 0x2A, 0x1E})},
         'd',
         0},
        {"defaults", [&] { return setDefaultSettings(openDeviceByIndex(0)); }, {packet({'k'})}, 'k', 0},
        {"delete one",
         [&] { return deleteMeasurement(openDeviceByIndex(0), 0x01020304); },
         {packet({'D', 4, 3, 2, 1})},
         'D',
         0},
        {"format", [&] { return formatDevice(openDeviceByIndex(0)); }, {packet({'J'})}, 'J', 0},
        {"delete all", [&] { return deleteAllMeasurements(openDeviceByIndex(0)); }, {packet({'I'})}, 'I', 0},
        {"reboot", [&] { return rebootDevice(openDeviceByIndex(0), 0x102); }, {packet({'l', 2})}, 'l', 1},
    };
    for (const Case& c : cases) {
        // Lifts the refusal that the previous row left behind, and the next line drops its
        // requests so that only this row's are compared.
        recorder->setFaults({});
        recorder->clearReceived();
        EXPECT_EQ(c.call(), 1) << c.name;
        // Waits for the expected number of packets first; the comparison after it then also fails
        // if further packets have arrived by that time.
        EXPECT_TRUE(testsupport::waitUntil([&] { return recorder->received().size() >= c.requests.size(); }));
        EXPECT_EQ(recorder->received(), c.requests) << c.name;

        hw2sim::Faults refusing;
        refusing.refuse.insert(c.refusedCommand);
        recorder->setFaults(refusing);
        recorder->clearReceived();
        // The call opens the device afresh. The wait below asks for the full number of requests
        // here too, so a settings write is expected to send both 'j' packets although they are
        // refused.
        EXPECT_EQ(c.call(), c.refusedResult) << c.name << " refused";
        // The simulator records on its own thread: let the refused request arrive before the next case.
        EXPECT_TRUE(testsupport::waitUntil([&] { return recorder->received().size() >= c.requests.size(); }));
    }

    // Checks the effects on the recorder and not just the replies: 0x0A, the top byte of the first
    // clock integer, has arrived as the hour.
    EXPECT_EQ(recorder->clock().hour, 0x0A);
    EXPECT_TRUE(testsupport::waitUntil([&] { return recorder->reboots() == 1; }));
    EXPECT_EQ(recorder->reboots(), 1) << "the refused reboot is written but not carried out";
    EXPECT_TRUE(recorder->measurements().empty());
}

TEST_F(CommandsTest, DownloadRequestsByIdAndDecodesWhatTheRecorderHolds) {
    // The two ids cover both sample widths, the default one first and then 14-bit.
    for (const uint32_t id : {0x01020304u, 77u}) {
        recorder->clearReceived();
        HW2_MeasurementData data{};
        ASSERT_EQ(getMeasurementData(openDeviceBySerial(kSerial), static_cast<int>(id), &data), 1);
        const auto requests = recorder->received();
        ASSERT_EQ(requests.size(), 6u);
        EXPECT_EQ(std::vector<Packet>(requests.begin(), requests.begin() + 4), kListRequests);
        // Splits the id lowest byte first: 0x01020304 gives 4, 3, 2, 1. The '5' request carries
        // all four, while '7' has a fixed 2 in place of the lowest, so it reads '7', 2, 3, 2, 1.
        const uint8_t b0 = static_cast<uint8_t>(id), b1 = static_cast<uint8_t>(id >> 8),
                      b2 = static_cast<uint8_t>(id >> 16), b3 = static_cast<uint8_t>(id >> 24);
        EXPECT_EQ(requests[4], packet({'5', b0, b1, b2, b3}));
        EXPECT_EQ(requests[5], packet({'7', 2, b1, b2, b3}));

        // The simulator keeps the expected decoding beside each measurement, so the download is
        // compared with that and not with values repeated here.
        hw2sim::Measurement held;
        for (const auto& m : recorder->measurements()) {
            if (m.id == id) {
                held = m;
            }
        }
        int beatCount = 0;
        // Beats are read through this helper, which also sets their count; rrCount stays 0 for
        // these downloads, so it cannot serve as the number of beats.
        const uint16_t* beats = hw2BeatIntervals(&data, &beatCount);
        EXPECT_EQ(std::vector<uint16_t>(beats, beats + beatCount), held.expected.beats);
        EXPECT_EQ(data.rrCount, 0);
        ASSERT_EQ(static_cast<size_t>(data.accCount), held.expected.axes.size());
        for (int i = 0; i < data.accCount; ++i) {
            const auto& s = data.accSamples[i];
            EXPECT_EQ((std::array<int16_t, 3>{s.x, s.y, s.z}), held.expected.axes[static_cast<size_t>(i)]);
            // The first sample is stamped 20 and not 0, the second 40, and so on, one sample
            // interval apart.
            EXPECT_EQ(s.time, 20 * (i + 1)) << "samples in step with the marks";
        }
        // A successful download has to be released by the caller, so each pass frees its own
        // before the next one starts.
        EXPECT_EQ(freeMeasurementData(&data), 1);
    }
}

// A recorder that has filled 65535 memory blocks numbers the next ones from 0 again: the list
// announces the size of a measurement that spans the wrap, which reads whole.
TEST_F(CommandsTest, AMeasurementWhoseBlockNumbersWrapReadsWhole) {
    // Starting at 60000, about 5500 of the 8300 blocks fit before the numbering wraps; the
    // remaining 2800 or so are numbered from 0, so the last block has a lower number than the
    // first.
    recorder->setFirstMemoryBlock(60000);
    hw2sim::RecordingPlan plan;
    plan.beats = 51000; // 17 MB of 14-bit samples, 8300 blocks
    plan.fourteenBit = true;
    recorder->addMeasurement(hw2sim::makeMeasurement(90, plan));
    // The opened device is a temporary that lives until the end of this statement, which keeps its
    // connection usable for the whole call. The download below opens the recorder again.
    const auto list = cmdListMeasurements(openDeviceBySerial(kSerial)->connection());
    // Four entries are the fixture's three and the new one, which comes last. The list is tested
    // first because a failed read leaves nothing to look into.
    ASSERT_TRUE(list && list->size() == 4u);
    const size_t recordBytes = recorder->measurements().back().records.size();
    // The announced size is the record bytes rounded up to whole blocks, so it is never smaller
    // and exceeds them by less than one block. For 5000 bytes the only multiple of 2046 within
    // these bounds is 6138, three blocks.
    EXPECT_GE(list->back().dataSize, recordBytes);
    EXPECT_LT(list->back().dataSize, recordBytes + 2046) << "whole blocks of 2046 bytes";

    HW2_MeasurementData data{};
    ASSERT_EQ(getMeasurementData(openDeviceBySerial(kSerial), 90, &data), 1);
    EXPECT_EQ(static_cast<size_t>(data.accCount), recorder->measurements().back().expected.axes.size());
    EXPECT_EQ(freeMeasurementData(&data), 1);
}

// These faults change only how the stream is cut into transfers and how its end block looks, not
// the data in it, so every download has to succeed in full.
TEST_F(CommandsTest, StreamShapesThatEndProperly) {
    const std::pair<const char*, std::function<void(hw2sim::Faults&)>> shapes[] = {
        {"one block a transfer", [](hw2sim::Faults& f) { f.blocksPerRead = 1; }},
        {"three blocks a transfer", [](hw2sim::Faults& f) { f.blocksPerRead = 3; }},
        {"end block in a transfer of its own", [](hw2sim::Faults& f) { f.endBlockInOwnRead = true; }},
        {"full-length end block after the data", [](hw2sim::Faults& f) { f.fullLengthEndBlock = true; }},
        {"full-length end block in a transfer of its own",
         [](hw2sim::Faults& f) {
             f.fullLengthEndBlock = true;
             f.endBlockInOwnRead = true;
         }},
        {"full-length end block after one-block transfers",
         [](hw2sim::Faults& f) {
             f.fullLengthEndBlock = true;
             f.blocksPerRead = 1;
         }},
    };
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        setFaults(shape);
        HW2_MeasurementData data{};
        ASSERT_EQ(getMeasurementData(openDeviceByIndex(0), 77, &data), 1);
        // Measurement 77 was made with 40 beats; a stream ended too early or read past its end
        // block would not give this count.
        EXPECT_EQ(data.timedCount, 40);
        freeMeasurementData(&data);
    }
}

TEST_F(CommandsTest, UnknownIdOrRefusedRequestLeavesTheRecordAndSendsNoStartRequest) {
    // Non-zero counts make any write to the record visible, even one that only clears it. The
    // pointers are null, so there is nothing to free.
    HW2_MeasurementData untouched{11, 22, 33, nullptr, nullptr, nullptr};
    HW2_MeasurementData data = untouched;
    // No measurement has this id, so the download ends after the list: neither '5' nor '7' is
    // sent.
    EXPECT_EQ(getMeasurementData(openDeviceByIndex(0), 4242, &data), 0);
    EXPECT_EQ(0, std::memcmp(&data, &untouched, sizeof data));
    EXPECT_EQ(commandBytes(), (std::vector<uint8_t>{0x81, 0x83, 0x83, 0x83}));

    recorder->clearReceived();
    // Here the id is found and '5' goes out, but its refusal must keep '7' from following.
    setFaults([](hw2sim::Faults& f) { f.refuse.insert('5'); });
    EXPECT_EQ(getMeasurementData(openDeviceByIndex(0), 77, &data), 0);
    EXPECT_EQ(0, std::memcmp(&data, &untouched, sizeof data));
    EXPECT_EQ(commandBytes(), (std::vector<uint8_t>{0x81, 0x83, 0x83, 0x83, '5'}));
}

TEST_F(CommandsTest, FaultsFailTheOperationAndNeverReportPartialData) {
    HW2_DeviceStatus status{};
    HW2_DeviceSettings settings{};
    HW2_MeasurementData untouched{11, 22, 33, nullptr, nullptr, nullptr};
    // A stall ends in a time-out: its row shortens the one wait it tests. Every row opens the
    // recorder at the ordinary time-outs, so a slow open is never mistaken for the fault.
    const Timeouts ordinary{};
    // Shortens the wait for a command to 300 and leaves the stream wait alone; shortStream does
    // the reverse. A row that times out where it should not therefore still takes the ordinary
    // wait.
    const Timeouts shortCommand{300, ordinary.streamMs};
    const Timeouts shortStream{ordinary.commandMs, 300};
    struct Case {
        const char* name;
        std::function<void(hw2sim::Faults&)> fault;
        std::function<int(Device)> call;
        Timeouts timeouts;
    };
    HW2_MeasurementData data = untouched;
    // A failed list leaves the caller's pointer as it was: a value the driver never hands out.
    HW2_MeasurementInfo callersEntry{};
    HW2_MeasurementInfo* const callersList = &callersEntry;
    HW2_MeasurementInfo* infos = callersList;
    // Each of these calls takes the Device by value and moves it on into the operation, so the row
    // chooses the operation while the loop does the opening.
    const auto download = [&](Device device) { return getMeasurementData(std::move(device), 77, &data); };
    const auto list = [&](Device device) { return getMeasurementInfos(std::move(device), &infos); };
    const auto readStatus = [&](Device device) { return getDeviceStatus(std::move(device), &status); };
    const auto readSettings = [&](Device device) { return getDeviceSettings(std::move(device), &settings); };
    const auto writeSettings = [&](Device device) { return setDeviceSettings(std::move(device), &settings); };
    // Rows that fail on a bad or refused reply keep the ordinary time-outs; only those where
    // awaited data never arrives shorten a wait. The cut after two blocks matters most for partial
    // data, since some of the stream has already been received by then.
    const Case cases[] = {
        {"oversized length: status", [](auto& f) { f.oversizedLength = true; }, readStatus, ordinary},
        {"oversized length: settings", [](auto& f) { f.oversizedLength = true; }, readSettings, ordinary},
        {"oversized length: list", [](auto& f) { f.oversizedLength = true; }, list, ordinary},
        {"settings reply with the wrong first byte: read", [](auto& f) { f.settingsWrongFirstByte = true; },
         readSettings, ordinary},
        {"settings reply with the wrong first byte: write", [](auto& f) { f.settingsWrongFirstByte = true; },
         writeSettings, ordinary},
        {"list that never ends", [](auto& f) { f.endlessList = true; }, list, ordinary},
        {"list refused after its start", [](auto& f) { f.refuse.insert(0x83); }, list, ordinary},
        {"stream without its end block", [](auto& f) { f.omitEndBlock = true; }, download, shortStream},
        {"stream cut after two blocks", [](auto& f) { f.cutStreamAfterBlocks = 2; }, download, shortStream},
        {"stall in the stream", [](auto& f) { f.stallOn = '7'; }, download, shortStream},
        {"stall on status", [](auto& f) { f.stallOn = 'f'; }, readStatus, shortCommand},
        {"stall during the list", [](auto& f) { f.stallOn = 0x83; }, list, shortCommand},
    };
    for (const Case& c : cases) {
        setFaults(c.fault);
        recorder->clearReceived();
        // Opening must succeed in spite of the fault, otherwise the row would pass with a result
        // of 0 without having reached the operation it is about.
        Device device = openDeviceByIndex(0);
        ASSERT_TRUE(device) << c.name;
        setTimeouts(c.timeouts);
        EXPECT_EQ(c.call(std::move(device)), 0) << c.name;
        setTimeouts(ordinary);
        EXPECT_EQ(0, std::memcmp(&data, &untouched, sizeof data)) << c.name;
        EXPECT_EQ(infos, callersList) << c.name;
        // A settings write begins by reading the present block. If that reply is wrong, no 'j' may
        // go out, or the recorder would be given a block built on bad data.
        const auto sent = commandBytes();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 'j'), 0) << c.name;
    }
    // Repeats the endless list to count its requests. The result is ignored because the table
    // above has already checked it.
    setFaults([](auto& f) { f.endlessList = true; });
    recorder->clearReceived();
    Device device = openDeviceByIndex(0);
    ASSERT_TRUE(device);
    list(std::move(device));
    EXPECT_LE(recorder->received().size(), 1100u) << "the list loop is bounded";
}

// When the recorder cannot be opened, setting the clock and the defaults gives -1, while the other
// calls here give 0. Callers can thus tell these from a refused command, which gives 0 for both.
TEST_F(CommandsTest, ARecorderThatCannotBeOpenedGivesTheNotOpenedResults) {
    setFaults([](auto& f) { f.refuseOpen = true; });
    HW2_MeasurementData data{11, 22, 33, nullptr, nullptr, nullptr};
    // Any non-null address will do: it is never followed, and only shows that the list call itself
    // sets the pointer to null.
    HW2_MeasurementInfo* infos = reinterpret_cast<HW2_MeasurementInfo*>(&data);
    HW2_DeviceStatus status{};
    EXPECT_EQ(getDeviceStatus(openDeviceByIndex(0), &status), 0);
    EXPECT_EQ(setDeviceTime(openDeviceByIndex(0), 0, 0), -1);
    EXPECT_EQ(setDefaultSettings(openDeviceBySerial(kSerial)), -1);
    EXPECT_EQ(deleteAllMeasurements(openDeviceByIndex(0)), 0);
    EXPECT_EQ(getMeasurementInfos(openDeviceByIndex(0), &infos), 0);
    EXPECT_EQ(infos, nullptr);
    EXPECT_EQ(getMeasurementData(openDeviceByIndex(0), 77, &data), 0);
    // Unlike a failure after opening, which leaves the record alone, a recorder that cannot be
    // opened has its counts of 11, 22 and 33 cleared.
    EXPECT_EQ(data.rrCount + data.accCount + data.timedCount, 0);
    EXPECT_TRUE(recorder->received().empty());
}

TEST_F(CommandsTest, OnlyRecordersAreCountedAndSerialsMatchWhole) {
    simulator.addForeignDevice(0x1234, 0x0004, "NOTARECORDER");
    simulator.addForeignDevice(0x2f4d, 0x0005, "OTHERPRODUCT");
    // The serial has 16 characters; the list below shows its first twelve, in lower case.
    simulator.addRecorder("HW5678ABCDEFGHIJ");
    EXPECT_EQ(getDeviceCount(), 2);
    // Filled with 'x' so that the string comparisons hold only if the driver writes the
    // terminating NUL of each entry. Entries lie kSerialBytes apart.
    std::vector<char> serials(2 * kSerialBytes, 'x');
    EXPECT_EQ(getDeviceSerialNumbers(serials.data()), 2);
    EXPECT_STREQ(serials.data(), "hw1234abcdef");
    EXPECT_STREQ(serials.data() + kSerialBytes, "hw5678abcdef");

    HW2_DeviceStatus status{};
    EXPECT_EQ(getDeviceStatus(openDeviceBySerial("hw1234abcde"), &status), 0) << "a prefix is no match";
    EXPECT_EQ(getDeviceStatus(openDeviceBySerial("HW1234ABCDEF"), &status), 0) << "case counts";
    EXPECT_EQ(getDeviceStatus(openDeviceBySerial(nullptr), &status), 0);
    // With two recorders the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(getDeviceStatus(openDeviceByIndex(2), &status), 0);
    EXPECT_EQ(getDeviceStatus(openDeviceByIndex(-1), &status), 0);
    ASSERT_EQ(getDeviceStatus(openDeviceByIndex(1), &status), 1);
    // The status keeps the upper-case serial. The length is given explicitly, so the field need
    // not end in a NUL.
    EXPECT_EQ(std::string(status.deviceSerial, 12), "HW5678ABCDEF");
}
