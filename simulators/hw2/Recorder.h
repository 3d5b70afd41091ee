#pragma once

#include "HW2Driver/HW2Driver.h"
#include "StreamBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hw2sim {

using Packet = std::array<uint8_t, 64>;
using SettingsBlock = std::array<uint8_t, 66>;

struct Measurement {
    uint32_t id = 0;
    uint8_t intervalCode = 4; // 20000 microseconds
    uint8_t gRangeCode = 0;
    uint8_t widthCode = 1; // 1 = 8-bit samples, 2 = 14-bit samples
    uint8_t flagByteA = 0;
    bool flag = false;
    HW2_DeviceTime start{24, 1, 1, 8, 1, 0, 0};
    HW2_DeviceTime end{24, 1, 1, 9, 1, 0, 0};
    std::vector<uint8_t> records; // the record stream
    ExpectedSeries expected;      // what the records decode to
    // The memory blocks its list entry claims; none: as many as its records fill.
    std::optional<uint16_t> claimedBlocks;
};

// Makes a measurement from a plan; the interval code and width follow the plan.
Measurement makeMeasurement(uint32_t id, const RecordingPlan& plan);

struct StatusFields {
    uint16_t freeMemory = 1536;
    uint16_t totalMemory = 2048;
    uint8_t batteryLevel = 80;
    uint32_t usageSeconds = 36000;
    uint16_t lifetimeMeasurements = 12;
    uint8_t firmwareMajor = 0x01; // binary-coded decimal
    uint8_t firmwareMinor = 0x25;
    uint8_t raw24 = 7;
    uint16_t raw12 = 0x1234;
    uint8_t raw14 = 14;
    uint8_t raw15 = 15;
};

// Misbehaviour on demand.
struct Faults {
    bool oversizedLength = false;        // length bytes of status, settings and list replies: 200
    bool settingsWrongFirstByte = false; // the settings reply begins with 'x'
    bool endlessList = false;            // the list never sends its end reply
    bool omitEndBlock = false;           // the data stream has no end block; then silence
    int cutStreamAfterBlocks = -1;       // send this many data blocks, then drop the connection
    std::optional<uint8_t> stallOn;      // no answer to this command, nor to anything after it
    std::set<uint8_t> refuse;            // commands answered with a refusal
    bool refuseOpen = false;             // opening fails, as for a recorder claimed elsewhere
    int blocksPerRead = 0;               // end a transfer (zero-length packet) every n data blocks
    bool endBlockInOwnRead = false;      // the end block comes in a transfer of its own
    bool fullLengthEndBlock = false;     // the end block is a whole 64-byte packet, not a short one
    int answerDelayMs = 0;               // each answer comes this long after its command
};

// What the recorder sends back for one OUT packet.
struct Answer {
    std::vector<std::vector<uint8_t>> packets; // IN packets; an empty one is a zero-length packet
    // The IN packets that follow, made one at a time while they are sent, as a recorder streams
    // its memory: puts the next one in `packet`; false after the last.
    std::function<bool(std::vector<uint8_t>& packet)> stream = nullptr;
    bool disconnect = false; // after the packets
};

// One simulated HW2 recorder. Every member may be called from any thread.
class Recorder {
public:
    explicit Recorder(std::string instanceId);

    const std::string& instanceId() const { return instanceId_; }

    StatusFields status() const;
    void setStatus(const StatusFields& status);
    HW2_DeviceTime clock() const;
    void setClock(const HW2_DeviceTime& clock);
    SettingsBlock settings() const;
    void setSettings(const SettingsBlock& settings);
    static SettingsBlock defaultSettings();
    std::vector<Measurement> measurements() const;
    void addMeasurement(Measurement measurement);
    Faults faults() const;
    void setFaults(const Faults& faults);
    // The memory block where the first stored measurement begins (1 by default). The list
    // numbers blocks in 16 bits, so later measurements may wrap past 65535.
    void setFirstMemoryBlock(uint16_t block);
    int reboots() const;

    // Every OUT packet received, in order.
    std::vector<Packet> received() const;
    void clearReceived();

    // A new connection starts with no command in progress.
    void beginSession();
    Answer handle(const uint8_t* data, size_t size);

private:
    Answer handleLocked(const Packet& p);
    Answer statusReply() const;
    Answer listReply(uint8_t command);
    Answer settingsReply() const;
    Answer settingsWrite(const Packet& p);
    Answer dataRequest(const Packet& p);
    Answer dataStream(const Packet& p);
    Answer refusal(uint8_t command) const;
    std::vector<uint8_t> listEntry(const Measurement& m, uint16_t firstBlock) const;

    const std::string instanceId_;
    mutable std::mutex mutex_;
    StatusFields status_;
    HW2_DeviceTime clock_{24, 15, 3, 10, 5, 0, 30};
    SettingsBlock settings_;
    std::vector<Measurement> measurements_;
    Faults faults_;
    uint16_t firstMemoryBlock_ = 1;
    int reboots_ = 0;
    std::vector<Packet> received_;
    // Session state.
    bool stalled_ = false;
    size_t listCursor_ = 0;
    std::optional<std::vector<uint8_t>> settingsFirstPart_;
    std::optional<uint32_t> requestedId_;
};

} // namespace hw2sim
