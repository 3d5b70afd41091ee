/*
 * Translates between the recorder's fixed-layout byte blocks and the public structures. Status
 * blocks and list entries are only read, while settings go both ways: readDeviceSettings and
 * overlayDeviceSettings must use the same offsets, or a read followed by a write would shift
 * values. Clock fields pass through the two wire clock functions.
 */
#include "Records.h"

#include "Bytes.h"

#include <algorithm>
#include <cstring>

namespace hw2 {

// Skips wire[1]. The initialiser is positional, so it depends on the field order of
// HW2_DeviceTime.
HW2_DeviceTime fromWireClock(const uint8_t* wire) {
    return HW2_DeviceTime{wire[0], wire[2], wire[3], wire[4], wire[5], wire[6], wire[7]};
}

// The inverse of fromWireClock, with 0 in the byte that has no field.
void toWireClock(const HW2_DeviceTime& time, uint8_t* wire) {
    const uint8_t bytes[kWireClockSize] = {time.year, 0,         time.mday, time.mon,
                                           time.hour, time.wday, time.sec,  time.min};
    std::memcpy(wire, bytes, kWireClockSize);
}

void readDeviceStatus(const StatusBlock& raw, HW2_DeviceStatus& status) {
    status.deviceTime = fromWireClock(&raw[16]);
    status.usageSeconds = readU32(&raw[60]);
    status.lifetimeMeasurements = readU16(&raw[64]);
    status.rawStatus24 = raw[24];
    std::memcpy(status.deviceSerial, &raw[46], sizeof status.deviceSerial);
    // Widened to unsigned so that the product below fits: at most 65535 * 100. The division rounds
    // down, so 2 free units of 3 give 66.
    const unsigned freeUnits = readU16(&raw[0]);
    const unsigned totalUnits = readU16(&raw[2]);
    // A recorder that reports no memory, or more free than total, gets a bounded figure.
    status.freeMemoryPercentage =
        totalUnits == 0 ? 0 : static_cast<uint8_t>(std::min(100u, freeUnits * 100 / totalUnits));
    status.batteryLevel = raw[10];
    status.rawStatus12 = readU16(&raw[12]);
    status.rawStatus14 = raw[14];
    status.rawStatus15 = raw[15];
    status.firmwareMinor = raw[58];
    status.firmwareMajor = raw[59];
}

uint32_t sampleIntervalUs(unsigned code) {
    static constexpr uint32_t intervals[8] = {1250, 2500, 5000, 10000, 20000, 80000, 160000, 640000};
    // The mask keeps the index inside the table and drops higher bits, which lets
    // toMeasurementInfo pass a shifted byte as it is.
    return intervals[code & 7];
}

HW2_MeasurementInfo toMeasurementInfo(std::span<const uint8_t, kListEntrySize> e) {
    HW2_MeasurementInfo info{};
    info.guid = readU32(&e[2]);
    // Byte 7 packs three values: bit 0 the flag, bits 1-3 the interval code, bits 4-7 the range.
    // 0x27 gives flag 1, code 3 (10000 us) and range 2.
    info.flag = e[7] & 1;
    info.accSampleIntervalUs = sampleIntervalUs(e[7] >> 1);
    info.gRange = e[7] >> 4;
    // Codes other than 1 and 2 give a width of 0.
    info.sampleWidth = e[8] == 1 ? 8 : e[8] == 2 ? 14 : 0;
    // The two masks share bit 0: a byte of 0x0D gives 9 here and 5 below.
    info.flagBits9 = e[6] & 9;
    info.flagBits5 = e[6] & 5;
    info.startTime = fromWireClock(&e[14]);
    info.endTime = fromWireClock(&e[22]);
    // Block numbers are 16-bit and wrap past 65535: the count is their difference modulo 65536.
    const uint16_t blocks = static_cast<uint16_t>(readU16(&e[12]) - readU16(&e[10]));
    // From block 65530 to block 4 makes 10 blocks, or 20460 bytes. Even 65535 blocks stay within
    // 32 bits.
    info.dataSize = uint32_t{blocks} * 2046;
    return info;
}

void readDeviceSettings(const SettingsBlock& raw, HW2_DeviceSettings& s) {
    // Copies the field's full size and adds no terminator.
    std::memcpy(s.deviceId, &raw[16], sizeof s.deviceId);
    s.timeZone = static_cast<int8_t>(raw[15]);
    s.battAlarmLevel = raw[10];
    s.memAlarmLevel = raw[12];
    s.battAlarm = raw[11];
    s.memAlarm = raw[13];
    s.rawSettings64 = readU16(&raw[64]);
    s.nightModeStart = raw[1];
    s.nightModeEnd = raw[2];
    s.nightMode = raw[3];
    s.ledBrightnessNormal = raw[4];
    s.ledBrightnessDimmed = raw[5];
    s.ledBrightness2Normal = raw[6];
    s.ledBrightness2Dimmed = raw[7];
    s.ledBrightness3Normal = raw[8];
    s.ledBrightness3Dimmed = raw[9];
    s.accelerometerEnabled = raw[56];
    s.accelerometerSamplingFrequency = raw[57];
    s.accelerometerGscale = raw[58];
    // Every value but 1 reads as 2, and overlayDeviceSettings writes by the same rule.
    s.accelerometerAccuracy = raw[59] == 1 ? 1 : 2;
    s.rawSettings48 = raw[48];
    s.rawSettings52 = raw[52];
    s.rawSettings53 = raw[53];
    s.rawSettings54 = readU16(&raw[54]);
}

// Bytes without a field, such as 0 and 14, are left alone, so `raw` has to hold the recorder's
// current block on entry.
void overlayDeviceSettings(const HW2_DeviceSettings& s, SettingsBlock& raw) {
    std::memcpy(&raw[16], s.deviceId, sizeof s.deviceId);
    raw[15] = static_cast<uint8_t>(s.timeZone);
    raw[10] = static_cast<uint8_t>(s.battAlarmLevel);
    raw[12] = static_cast<uint8_t>(s.memAlarmLevel);
    raw[11] = static_cast<uint8_t>(s.battAlarm);
    raw[13] = static_cast<uint8_t>(s.memAlarm);
    writeU16(&raw[64], s.rawSettings64);
    raw[1] = s.nightModeStart;
    raw[2] = s.nightModeEnd;
    raw[3] = s.nightMode;
    raw[4] = s.ledBrightnessNormal;
    raw[5] = s.ledBrightnessDimmed;
    raw[6] = s.ledBrightness2Normal;
    raw[7] = s.ledBrightness2Dimmed;
    raw[8] = s.ledBrightness3Normal;
    raw[9] = s.ledBrightness3Dimmed;
    raw[56] = s.accelerometerEnabled;
    raw[57] = s.accelerometerSamplingFrequency;
    raw[58] = s.accelerometerGscale;
    // Whatever the caller passes, the recorder is sent 1 or 2.
    raw[59] = s.accelerometerAccuracy == 1 ? 1 : 2;
    raw[48] = s.rawSettings48;
    raw[52] = s.rawSettings52;
    raw[53] = s.rawSettings53;
    writeU16(&raw[54], s.rawSettings54);
}

} // namespace hw2
