#include "Commands.h"

#include "Bytes.h"
#include "Devices.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace hw2 {

namespace {

// Replies of the list: at most 2 entries each; a recorder holds far fewer than this.
constexpr int kMaxListReplies = 1024;
constexpr int kMaxFailedListReads = 3;
constexpr int kMaxSettingsReplies = 5;
constexpr size_t kStreamReadSize = 256000;
constexpr int kMaxEmptyStreamReads = 16;
// A stored measurement fills at most the recorder's whole memory: the list numbers its blocks of
// 2046 bytes in 16 bits, and each 64-byte block of the stream carries 62 of them. The list's own
// size is no bound: its block numbers wrap once a recorder has filled 65535 blocks in all.
constexpr size_t kMemoryBlocks = 65535;
constexpr size_t kMemoryBlockBytes = 2046;
constexpr size_t kLongestStream = (kMemoryBlocks * kMemoryBlockBytes / 62 + 2) * kBlockSize;
// Longest wait of one stream read. A transfer ends only at a short packet or a full buffer, so
// an end block sent as a full-length packet leaves it waiting: it is found when the wait runs
// out. Reads that bring bytes keep the stream alive; silence fails it after the stream time-out.
constexpr int kStreamReadWaitMs = 1000;

using SteadyClock = std::chrono::steady_clock;

struct Reply {
    Packet bytes{};
    size_t size = 0;

    uint8_t operator[](size_t i) const { return bytes[i]; }
    // The payload length of a reply that carries data, when the reply really holds it.
    std::optional<size_t> payloadLength() const {
        if (size < 2 || bytes[1] > kMaxPayload || size < 2u + bytes[1]) {
            return std::nullopt;
        }
        return bytes[1];
    }
};

bool writePacket(Connection& device, const Packet& packet) {
    return device.write(packet.data(), packet.size(), timeouts().commandMs);
}

std::optional<Reply> readPacket(Connection& device) {
    Reply reply;
    reply.bytes.fill(0);
    if (device.read(reply.bytes.data(), reply.bytes.size(), reply.size, timeouts().commandMs) !=
            ReadEnd::Complete ||
        reply.size == 0) {
        return std::nullopt;
    }
    return reply;
}

std::optional<Reply> sendAndRead(Connection& device, const Packet& packet) {
    if (!writePacket(device, packet)) {
        return std::nullopt;
    }
    return readPacket(device);
}

// A one-packet command whose reply starts with `first` and, when given, has `second` next.
bool simpleCommand(Connection& device, const Packet& packet, std::optional<uint8_t> second) {
    const auto reply = sendAndRead(device, packet);
    if (!reply || (*reply)[0] != packet[0]) {
        return false;
    }
    return !second || (reply->size >= 2 && (*reply)[1] == *second);
}

} // namespace

Packet request(uint8_t command) {
    Packet packet;
    packet.fill(0xFF);
    packet[0] = command;
    return packet;
}

bool cmdGetStatus(Connection& device, StatusBlock& raw) {
    if (!writePacket(device, request(kCmdStatus))) {
        return false;
    }
    std::vector<uint8_t> joined;
    for (int part = 0; part < 2; ++part) {
        const auto reply = readPacket(device);
        const auto length = reply ? reply->payloadLength() : std::nullopt;
        if (!length) {
            return false;
        }
        joined.insert(joined.end(), reply->bytes.begin() + 2, reply->bytes.begin() + 2 + *length);
    }
    if (joined.size() < raw.size()) {
        return false;
    }
    std::copy_n(joined.begin(), raw.size(), raw.begin());
    return true;
}

std::optional<std::vector<HW2_MeasurementInfo>> cmdListMeasurements(Connection& device) {
    std::vector<HW2_MeasurementInfo> infos;
    const auto first = sendAndRead(device, request(kCmdListStart));
    if (!first) {
        return std::nullopt;
    }
    if ((*first)[0] != kCmdListStart) {
        return infos;
    }
    int failedReads = 0;
    for (int replies = 0; replies < kMaxListReplies;) {
        if (!writePacket(device, request(kCmdListNext))) {
            return std::nullopt;
        }
        const auto reply = readPacket(device);
        if (!reply) {
            if (++failedReads == kMaxFailedListReads) {
                return std::nullopt;
            }
            continue;
        }
        failedReads = 0;
        ++replies;
        if ((*reply)[0] == kListEnd) {
            return infos;
        }
        const auto count = reply->size >= 2 ? std::optional<size_t>((*reply)[1]) : std::nullopt;
        if (!count || 2 + *count * kListEntrySize > reply->size) {
            return std::nullopt;
        }
        for (size_t i = 0; i < *count; ++i) {
            infos.push_back(toMeasurementInfo(std::span<const uint8_t, kListEntrySize>(
                reply->bytes.data() + 2 + i * kListEntrySize, kListEntrySize)));
        }
    }
    return std::nullopt;
}

bool cmdGetSettings(Connection& device, SettingsBlock& raw) {
    auto reply = sendAndRead(device, request(kCmdGetSettings));
    std::vector<uint8_t> collected;
    for (int replies = 1; reply && (*reply)[0] == kCmdGetSettings; ++replies) {
        const auto length = reply->payloadLength();
        if (!length) {
            return false;
        }
        collected.insert(collected.end(), reply->bytes.begin() + 2, reply->bytes.begin() + 2 + *length);
        if (*length < kMaxPayload) {
            break;
        }
        if (replies == kMaxSettingsReplies) {
            return false;
        }
        reply = readPacket(device);
        if (!reply) {
            return false;
        }
    }
    if (collected.size() < raw.size()) {
        return false;
    }
    std::copy_n(collected.begin(), raw.size(), raw.begin());
    return true;
}

bool cmdSetSettings(Connection& device, const SettingsBlock& raw) {
    Packet first = request(kCmdSetSettings);
    first[1] = kMaxPayload;
    std::copy_n(raw.begin(), kMaxPayload, first.begin() + 2);
    Packet second = request(kCmdSetSettings);
    second[1] = static_cast<uint8_t>(raw.size() - kMaxPayload);
    std::copy(raw.begin() + kMaxPayload, raw.end(), second.begin() + 2);
    if (!writePacket(device, first)) {
        return false;
    }
    return simpleCommand(device, second, 1);
}

bool cmdSetTime(Connection& device, const HW2_DeviceTime& time) {
    Packet packet = request(kCmdSetTime);
    toWireClock(time, &packet[1]);
    return simpleCommand(device, packet, 0);
}

bool cmdDefaultSettings(Connection& device) {
    return simpleCommand(device, request(kCmdDefaults), std::nullopt);
}

bool cmdDeleteAll(Connection& device) {
    return simpleCommand(device, request(kCmdDeleteAll), 0);
}

bool cmdDeleteMeasurement(Connection& device, uint32_t id) {
    Packet packet = request(kCmdDeleteOne);
    writeU32(&packet[1], id);
    const auto reply = sendAndRead(device, packet);
    return reply && (*reply)[0] == kCmdDeleteOne && reply->size >= 2 && (*reply)[1] != 0xFF;
}

bool cmdReboot(Connection& device, uint8_t mode) {
    Packet packet = request(kCmdReboot);
    packet[1] = mode;
    return writePacket(device, packet);
}

bool cmdFormat(Connection& device) {
    return simpleCommand(device, request(kCmdFormat), std::nullopt);
}

bool receiveDataStream(Connection& device, size_t byteLimit, StreamDecoder& decoder, StreamStats* stats) {
    std::vector<uint8_t> buffer(kStreamReadSize);
    const auto silenceLimit = std::chrono::milliseconds(timeouts().streamMs);
    const int readWaitMs = std::min(kStreamReadWaitMs, timeouts().streamMs);
    auto lastBytes = SteadyClock::now();
    size_t total = 0;
    int emptyReads = 0;
    for (;;) {
        // Right after the last data block only the end block is due: ask for just that block,
        // so a full-length one ends the transfer at once.
        const size_t capacity = decoder.awaitsEndBlock() ? kBlockSize : buffer.size();
        size_t received = 0;
        const ReadEnd end = device.read(buffer.data(), capacity, received, readWaitMs);
        if (stats) {
            ++stats->reads;
            stats->bytes += received;
        }
        decoder.feed({buffer.data(), received});
        if (decoder.complete()) {
            return true;
        }
        total += received;
        if (end == ReadEnd::Failed || total > byteLimit) {
            return false;
        }
        if (received > 0) {
            lastBytes = SteadyClock::now();
            emptyReads = 0;
        } else if (end == ReadEnd::Complete ? ++emptyReads > kMaxEmptyStreamReads
                                            : SteadyClock::now() - lastBytes >= silenceLimit) {
            return false;
        }
    }
}

DownloadResult cmdDownloadMeasurement(Connection& device, const HW2_MeasurementInfo& info,
                                      DecodedMeasurement& out) {
    Packet packet = request(kCmdDataRequest);
    writeU32(&packet[1], info.guid);
    const auto reply = sendAndRead(device, packet);
    if (!reply) {
        return kRequestFailed;
    }
    if ((*reply)[0] != kCmdDataRequest || reply->size < 2 || (*reply)[1] == 0xFF) {
        return kRefused;
    }
    packet[0] = kCmdDataStart;
    packet[1] = 2;
    if (!writePacket(device, packet)) {
        return kRequestFailed;
    }
    // A recorder that keeps sending past a full memory is cut off.
    StreamDecoder decoder(info.accSampleIntervalUs);
    if (!receiveDataStream(device, kLongestStream, decoder, nullptr)) {
        return kStreamBroken;
    }
    out = decoder.take();
    return kDownloaded;
}

} // namespace hw2
