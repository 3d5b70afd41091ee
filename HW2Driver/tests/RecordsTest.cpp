/*
 * Checks the translation between the recorder's raw byte blocks and the structs of the public
 * header, and after that how device paths are read and USB pipes are picked. The sample blocks
 * fill their bytes with values derived from the byte's position, so a field read from the wrong
 * offset gives a visibly wrong number; a few ranges are then overwritten with meaningful content.
 * Status blocks and list entries are only read, while settings and clocks are converted in both
 * directions. Numbers of more than one byte lie in the blocks with the low byte first. The tests
 * share no state and need no recorder.
 */
#include "Records.h"

#include "DevicePath.h"
#include "UsbTransport.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace hw2;

namespace {

// Byte i holds i, so an expected value tells its own offset: batteryLevel 10 comes from byte 10,
// and usageSeconds 0x3F3E3D3C from bytes 60 to 63. The clock, the serial and the memory counts are
// written over this pattern afterwards and must stay clear of the bytes checked by position.
StatusBlock sampleStatus() {
    StatusBlock r{};
    for (size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<uint8_t>(i);
    }
    const uint8_t clock[8] = {24, 0x77, 15, 3, 10, 5, 42, 30}; // byte 1 is not part of the clock
    std::memcpy(&r[16], clock, 8);
    std::memcpy(&r[46], "HW1234ABCDEF", 12);
    r[0] = 0x00, r[1] = 0x02; // 512 free
    r[2] = 0x00, r[3] = 0x08; // of 2048
    return r;
}

} // namespace

TEST(StatusRecord, MapsEveryFieldAndLeavesTheGapAlone) {
    HW2_DeviceStatus s;
    // The 0xEE pattern makes bytes that the reader leaves alone recognisable; with a zeroed
    // struct, skipping them and clearing them would look the same.
    std::memset(&s, 0xEE, sizeof s);
    readDeviceStatus(sampleStatus(), s);

    EXPECT_EQ(s.deviceTime.year, 24);
    EXPECT_EQ(s.deviceTime.mday, 15);
    EXPECT_EQ(s.deviceTime.mon, 3);
    EXPECT_EQ(s.deviceTime.hour, 10);
    EXPECT_EQ(s.deviceTime.wday, 5);
    // The clock has the seconds before the minutes: of its last two bytes, 42 is the seconds and
    // 30 the minutes.
    EXPECT_EQ(s.deviceTime.sec, 42);
    EXPECT_EQ(s.deviceTime.min, 30);
    for (uint8_t b : s.notWritten7) {
        EXPECT_EQ(b, 0xEE);
    }
    EXPECT_EQ(s.usageSeconds, 0x3F3E3D3Cu);
    EXPECT_EQ(s.lifetimeMeasurements, 0x4140u);
    EXPECT_EQ(s.rawStatus24, 24);
    // Built from exactly 12 characters, so the check does not rely on a terminating zero.
    EXPECT_EQ(std::string(s.deviceSerial, 12), "HW1234ABCDEF");
    EXPECT_EQ(s.freeMemoryPercentage, 25);
    EXPECT_EQ(s.batteryLevel, 10);
    EXPECT_EQ(s.rawStatus12, 0x0D0C);
    EXPECT_EQ(s.rawStatus14, 14);
    EXPECT_EQ(s.rawStatus15, 15);
    EXPECT_EQ(s.firmwareMinor, 58);
    EXPECT_EQ(s.firmwareMajor, 59);
}

TEST(StatusRecord, FreeMemoryPercentageIsBounded) {
    struct Case {
        uint16_t freeUnits, totalUnits;
        int percent;
    };
    // The edge cases: a total of 0 must give 0 and not divide by zero, and more free than total,
    // where 4000 of 2048 would be 195 percent, is held at 100. The last case needs arithmetic
    // wider than 16 bits, as 65535 * 100 is 6553500.
    for (const Case c : {Case{512, 2048, 25}, Case{2048, 2048, 100}, Case{0, 2048, 0}, Case{100, 0, 0},
                         Case{4000, 2048, 100}, Case{65535, 65535, 100}}) {
        StatusBlock r = sampleStatus();
        r[0] = static_cast<uint8_t>(c.freeUnits), r[1] = static_cast<uint8_t>(c.freeUnits >> 8);
        r[2] = static_cast<uint8_t>(c.totalUnits), r[3] = static_cast<uint8_t>(c.totalUnits >> 8);
        HW2_DeviceStatus s{};
        readDeviceStatus(r, s);
        EXPECT_EQ(s.freeMemoryPercentage, c.percent) << c.freeUnits << " of " << c.totalUnits;
    }
}

TEST(ListEntry, MapsCodesFlagsClocksAndSize) {
    struct Case {
        uint8_t flagsB, widthCode;
        uint32_t intervalUs;
        uint8_t gRange, width;
    };
    // flagsB packs three values: bit 0 is the flag, bits 1 to 3 choose the interval, and the high
    // four bits are the range. 4 << 1 | 0x30 is 0x38, which gives interval code 4 (20000 us) and
    // range 3. The intervals do not double throughout, since 80000 follows 20000. Width codes 1
    // and 2 mean 8 and 14 bits, and 0 and 3 give 0.
    const Case cases[] = {
        {0 << 1, 1, 1250, 0, 8},
        {1 << 1, 2, 2500, 0, 14},
        {2 << 1 | 1, 0, 5000, 0, 0},
        {3 << 1, 3, 10000, 0, 0},
        {4 << 1 | 0x30, 1, 20000, 3, 8},
        {5 << 1, 1, 80000, 0, 8},
        {6 << 1 | 0xF0, 2, 160000, 15, 14},
        {7 << 1, 1, 640000, 0, 8},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, kListEntrySize> e{};
        e[2] = 0x78, e[3] = 0x56, e[4] = 0x34, e[5] = 0x12;
        // Byte 6 is the same in each case, and so are the expected flagBits9 and flagBits5,
        // whatever the codes in bytes 7 and 8 are.
        e[6] = 0x0F;
        e[7] = c.flagsB;
        e[8] = c.widthCode;
        e[10] = 10, e[12] = 13; // three memory blocks
        const uint8_t start[8] = {24, 0x99, 5, 3, 9, 2, 1, 7};
        const uint8_t end[8] = {24, 0x99, 5, 3, 10, 2, 59, 8};
        std::memcpy(&e[14], start, 8);
        std::memcpy(&e[22], end, 8);

        const HW2_MeasurementInfo info = toMeasurementInfo(e);
        EXPECT_EQ(info.guid, 0x12345678u);
        EXPECT_EQ(info.flag, c.flagsB & 1);
        EXPECT_EQ(info.accSampleIntervalUs, c.intervalUs);
        EXPECT_EQ(info.gRange, c.gRange);
        EXPECT_EQ(info.sampleWidth, c.width) << "width code " << int(c.widthCode);
        EXPECT_EQ(info.flagBits9, 0x09);
        EXPECT_EQ(info.flagBits5, 0x05);
        EXPECT_EQ(info.startTime.year, 24);
        EXPECT_EQ(info.startTime.mday, 5);
        EXPECT_EQ(info.startTime.min, 7);
        EXPECT_EQ(info.endTime.hour, 10);
        EXPECT_EQ(info.endTime.sec, 59);
        EXPECT_EQ(info.dataSize, 3u * 2046);
    }
}

// The recorder numbers its memory blocks in 16 bits and starts again at 0 after 65535, so a
// measurement's last block may have a smaller number than its first.
TEST(ListEntry, SizeCountsTheBlocksAcrossTheWrapOfTheirNumbers) {
    struct Case {
        uint16_t first, last;
        uint32_t blocks;
    };
    // The count is the last number minus the first, modulo 65536: 4 - 65530 is -65526, and adding
    // 65536 gives 10. Equal numbers mean 0 blocks, so 65535 is the largest count an entry can
    // express.
    const Case cases[] = {
        {10, 13, 3},    {7, 7, 0},           {0, 65535, 65535}, {65535, 0, 1},
        {65530, 4, 10}, {60000, 2764, 8300}, {9, 3, 65530},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, kListEntrySize> e{};
        e[10] = static_cast<uint8_t>(c.first), e[11] = static_cast<uint8_t>(c.first >> 8);
        e[12] = static_cast<uint8_t>(c.last), e[13] = static_cast<uint8_t>(c.last >> 8);
        EXPECT_EQ(toMeasurementInfo(e).dataSize, c.blocks * 2046) << c.first << " to " << c.last;
    }
}

namespace {

// Byte i holds 0x40 + i, so 0x4A in a check stands for offset 10. The 32 bytes of the device name
// are zeroed before the text goes in, which ends the string after its 10 characters. Byte 59 gets
// 1 because the accuracy does not keep arbitrary values when it is written back.
SettingsBlock sampleSettings() {
    SettingsBlock k{};
    for (size_t i = 0; i < k.size(); ++i) {
        k[i] = static_cast<uint8_t>(0x40 + i);
    }
    std::memset(&k[16], 0, 32);
    std::memcpy(&k[16], "Team A / 7", 10);
    k[15] = 0xFB; // time zone -5
    k[59] = 1;
    return k;
}

} // namespace

TEST(SettingsRecord, MapsEveryField) {
    HW2_DeviceSettings s;
    std::memset(&s, 0xEE, sizeof s);
    readDeviceSettings(sampleSettings(), s);
    EXPECT_STREQ(s.deviceId, "Team A / 7");
    // The byte 0xFB must be read as signed: 251 - 256 is -5.
    EXPECT_EQ(s.timeZone, -5);
    EXPECT_EQ(s.battAlarmLevel, 0x4A);
    EXPECT_EQ(s.battAlarm, 0x4B);
    EXPECT_EQ(s.memAlarmLevel, 0x4C);
    EXPECT_EQ(s.memAlarm, 0x4D);
    for (uint8_t b : s.notUsed52) {
        EXPECT_EQ(b, 0xEE);
    }
    EXPECT_EQ(s.rawSettings64, 0x8180);
    EXPECT_EQ(s.nightModeStart, 0x41);
    EXPECT_EQ(s.nightModeEnd, 0x42);
    EXPECT_EQ(s.nightMode, 0x43);
    EXPECT_EQ(s.ledBrightnessNormal, 0x44);
    EXPECT_EQ(s.ledBrightness3Dimmed, 0x49);
    EXPECT_EQ(s.accelerometerEnabled, 0x78);
    EXPECT_EQ(s.accelerometerSamplingFrequency, 0x79);
    EXPECT_EQ(s.accelerometerGscale, 0x7A);
    EXPECT_EQ(s.accelerometerAccuracy, 1);
    EXPECT_EQ(s.rawSettings48, 0x70);
    EXPECT_EQ(s.rawSettings52, 0x74);
    EXPECT_EQ(s.rawSettings53, 0x75);
    EXPECT_EQ(s.rawSettings54, 0x7776);
}

TEST(SettingsRecord, WritingWhatWasReadGivesTheSameBlock) {
    // 1 and 2 are the accuracies that come back unchanged; others are sent as 2 and would break
    // the comparison.
    for (uint8_t accuracy : {1, 2}) {
        SettingsBlock k = sampleSettings();
        k[59] = accuracy;
        HW2_DeviceSettings s{};
        readDeviceSettings(k, s);
        SettingsBlock written = k;
        written.fill(0); // every byte with a field must come from the record
        // These offsets have no field in the struct. The overlay must leave them as they are, so
        // that a block read from a recorder keeps them when its settings are changed.
        for (size_t i : {0, 14, 49, 50, 51, 60, 61, 62, 63}) {
            written[i] = k[i];
        }
        overlayDeviceSettings(s, written);
        EXPECT_EQ(written, k);
    }
}

TEST(SettingsRecord, AccuracyOtherThanOneIsSentAsTwoAndIntegersAsTheirLowByte) {
    struct Case {
        uint8_t accuracy, sent;
    };
    for (const Case c : {Case{0, 2}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        HW2_DeviceSettings s{};
        s.accelerometerAccuracy = c.accuracy;
        s.timeZone = -5;
        // 0x1FF does not fit the single byte at offset 10, so 0xFF is sent; in the same way -5
        // becomes 0xFB.
        s.battAlarmLevel = 0x1FF;
        SettingsBlock k = sampleSettings();
        overlayDeviceSettings(s, k);
        EXPECT_EQ(k[59], c.sent);
        EXPECT_EQ(k[15], 0xFB);
        EXPECT_EQ(k[10], 0xFF);
    }
}

TEST(WireClock, DropsAndRestoresTheSecondByte) {
    const HW2_DeviceTime t{24, 15, 3, 10, 5, 42, 30};
    // Left uninitialised on purpose of the check: the 0 expected in the second byte has to be
    // written by toWireClock.
    uint8_t wire[8];
    toWireClock(t, wire);
    const uint8_t expected[8] = {24, 0, 15, 3, 10, 5, 42, 30};
    EXPECT_EQ(0, std::memcmp(wire, expected, 8));
    const HW2_DeviceTime back = fromWireClock(wire);
    EXPECT_EQ(0, std::memcmp(&t, &back, sizeof t));
}

TEST(DevicePath, FilterAndSerialFollowTheWindowsPathRules) {
    struct Case {
        const char* path;
        bool recorder;
        const char* serial;
    };
    // The serial is the part between the second and the third '#', or up to the end without a
    // third, cut to 12 characters: hw1234abcdefgh loses its "gh". The filter compares vendor and
    // product in lower case only, so the upper-case path is refused. The two functions are
    // independent: a path that is no recorder's still yields its serial.
    const Case cases[] = {
        {"\\\\?\\usb#vid_2f4d&pid_0004#hw1234abcdef#{guid}", true, "hw1234abcdef"},
        {"\\\\?\\usb#vid_2f4d&pid_0004#hw1234abcdefgh#{guid}", true, "hw1234abcdef"},
        {"\\\\?\\usb#vid_2f4d&pid_0004#short", true, "short"},
        {"\\\\?\\usb#vid_2f4d&pid_0005#hw1#{guid}", false, "hw1"},
        {"\\\\?\\usb#vid_1234&pid_0004#hw1#{guid}", false, "hw1"},
        {"\\\\?\\usb#VID_2F4D&PID_0004#hw1#{guid}", false, "hw1"},
        {"no-hash-at-all", false, ""},
        {"one#hash", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRecorderPath(c.path), c.recorder) << c.path;
        EXPECT_EQ(serialFromPath(c.path), c.serial) << c.path;
    }
    // The ids are padded to four hex digits, 4 becoming 0004, and the serial is put in lower case,
    // so the path fits the filter above.
    EXPECT_EQ(makeDevicePath(0x2f4d, 4, "HW1234ABCDEF"),
              "\\\\?\\usb#vid_2f4d&pid_0004#hw1234abcdef#{6a0f4c2e-87b1-4d5e-9c3a-2f4d00040001}");
}

TEST(UsbPipes, BulkPipesByDirectionAndInterruptPipesInOrder) {
    // Pairs of address and transfer type, where 2 is bulk and 3 is interrupt; the top bit of the
    // address marks the direction towards the host. The interrupt pipes come first and last in the
    // list to show that neighbours are not assumed.
    const EndpointDescription all[] = {{0x83, 3}, {0x81, 2}, {0x02, 2}, {0x84, 3}};
    const auto pipes = pickPipes(all);
    ASSERT_TRUE(pipes);
    EXPECT_EQ(pipes->bulkIn, 0x81);
    EXPECT_EQ(pipes->bulkOut, 0x02);
    EXPECT_EQ(pipes->firstInterrupt, 0x83);
    EXPECT_EQ(pipes->secondInterrupt, 0x84);

    const EndpointDescription noOut[] = {{0x81, 2}, {0x83, 3}};
    EXPECT_FALSE(pickPipes(noOut));
    EXPECT_FALSE(pickPipes({}));
}
