#pragma once

#include "Records.h"
#include "StreamDecoder.h"
#include "Transport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace hw2 {

inline constexpr size_t kPacketSize = 64;
inline constexpr size_t kMaxPayload = 62;

using Packet = std::array<uint8_t, kPacketSize>;

enum Command : uint8_t {
    kCmdStatus = 'f',
    kCmdListStart = 0x81,
    kCmdListNext = 0x83,
    kListEnd = '8',
    kCmdGetSettings = 'h',
    kCmdSetSettings = 'j',
    kCmdSetTime = 'd',
    kCmdDefaults = 'k',
    kCmdDeleteAll = 'I',
    kCmdDeleteOne = 'D',
    kCmdReboot = 'l',
    kCmdFormat = 'J',
    kCmdDataRequest = '5',
    kCmdDataStart = '7',
};

// A request: the command byte, then 0xFF in every byte the command does not set.
Packet request(uint8_t command);

bool cmdGetStatus(Connection& device, StatusBlock& raw);
// The recorder's measurement list; nothing when the list breaks off or never ends.
std::optional<std::vector<HW2_MeasurementInfo>> cmdListMeasurements(Connection& device);
bool cmdGetSettings(Connection& device, SettingsBlock& raw);
bool cmdSetSettings(Connection& device, const SettingsBlock& raw);
bool cmdSetTime(Connection& device, const HW2_DeviceTime& time);
bool cmdDefaultSettings(Connection& device);
bool cmdDeleteAll(Connection& device);
bool cmdDeleteMeasurement(Connection& device, uint32_t id);
bool cmdReboot(Connection& device, uint8_t mode);
bool cmdFormat(Connection& device);

enum DownloadResult : int {
    kDownloaded = 1,
    kStreamBroken = 0, // the stream ended before its end block or grew past its bound
    kRefused = -1,
    kRequestFailed = -2,
};

struct StreamStats {
    size_t reads = 0;
    size_t bytes = 0;
};

// Receives the data stream of an acknowledged request up to its end block, handing each
// transfer to the decoder as it arrives. False when the stream breaks off, stays silent for
// the stream time-out or outgrows `byteLimit`.
bool receiveDataStream(Connection& device, size_t byteLimit, StreamDecoder& decoder, StreamStats* stats);

// Requests and receives one measurement and decodes it.
DownloadResult cmdDownloadMeasurement(Connection& device, const HW2_MeasurementInfo& info,
                                      DecodedMeasurement& out);

} // namespace hw2
