/*
 * Plays the recorder's side of a packet protocol: handle takes one command packet, records it,
 * applies the configured faults and returns the reply packets or a stream that makes them on
 * demand. The first byte selects the command in handleLocked. Listing, writing settings and
 * fetching data each take several commands, whose progress is kept in members that beginSession
 * clears. One mutex guards all state, so a test can read or change the recorder through the public
 * methods while commands are being answered.
 */
#include "Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace hw2sim {

namespace {

constexpr size_t kPacketSize = 64;
// What remains of a packet after the command byte and the length byte.
constexpr size_t kPayload = 62;
// A false length or count, larger than the 62 bytes or two entries a packet really carries.
constexpr uint8_t kOversized = 200;
constexpr size_t kMemoryBlockBytes = 2046;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// The second byte is unused and sent as zero. The set-clock command has the same layout after its
// command byte, which is why handleLocked skips p[2].
void putClock(uint8_t* p, const HW2_DeviceTime& t) {
    const uint8_t wire[8] = {t.year, 0, t.mday, t.mon, t.hour, t.wday, t.sec, t.min};
    std::memcpy(p, wire, sizeof wire);
}

// A 64-byte reply: leading bytes, then 0xFF.
std::vector<uint8_t> reply(std::initializer_list<uint8_t> head, const uint8_t* payload = nullptr,
                           size_t size = 0) {
    // The head and the payload together must fit into 64 bytes; the callers pass at most 2 + 62.
    std::vector<uint8_t> packet(kPacketSize, 0xFF);
    std::copy(head.begin(), head.end(), packet.begin());
    if (payload) {
        std::memcpy(packet.data() + head.size(), payload, size);
    }
    return packet;
}

// A block of data sent as replies of [command][length][payload], 62 bytes at a time.
Answer chunked(uint8_t command, const uint8_t* data, size_t size, bool oversized) {
    Answer answer;
    for (size_t at = 0; at < size; at += kPayload) {
        const size_t n = std::min(kPayload, size - at);
        // The fault falsifies only the length byte; the payload and its split stay correct. The
        // 68-byte status goes out as 62 and 6 bytes.
        answer.packets.push_back(
            reply({command, oversized ? kOversized : static_cast<uint8_t>(n)}, data + at, n));
    }
    return answer;
}

// The code is the position in the table: 5000 gives 2. An interval that isn't listed is announced
// with code 4, the code of 20000.
uint8_t intervalCodeFor(uint32_t intervalUs) {
    static constexpr uint32_t intervals[8] = {1250, 2500, 5000, 10000, 20000, 80000, 160000, 640000};
    for (uint8_t code = 0; code < 8; ++code) {
        if (intervals[code] == intervalUs) {
            return code;
        }
    }
    return 4;
}

} // namespace

// Generates the records from the plan and derives the codes for the list entry from the same plan,
// so both agree. The other fields, such as start and end, keep their defaults until the caller
// sets them.
Measurement makeMeasurement(uint32_t id, const RecordingPlan& plan) {
    const StreamBuilder stream = buildRecording(plan);
    Measurement m;
    m.id = id;
    m.intervalCode = intervalCodeFor(plan.sampleIntervalUs);
    m.widthCode = plan.fourteenBit ? 2 : 1;
    m.records = stream.bytes();
    m.expected = stream.expected();
    return m;
}

Recorder::Recorder(std::string instanceId)
    : instanceId_(std::move(instanceId)), settings_(defaultSettings()) {}

SettingsBlock Recorder::defaultSettings() {
    SettingsBlock k{};
    for (size_t i = 0; i < k.size(); ++i) {
        k[i] = static_cast<uint8_t>(0xA0 + i); // bytes without a record field stay recognisable
    }
    // Thirteen bytes, for positions 1 to 13. Position 14 keeps its filler 0xAE.
    const uint8_t fields[] = {22, 6, 1, 80, 20, 60, 15, 40, 10, 20, 1, 10, 0};
    std::memcpy(&k[1], fields, sizeof fields); // night mode, brightness pairs, alarms
    k[15] = 2;                                 // time zone
    // The name field is 32 bytes, cleared first so that the name is followed by zeros and not by
    // filler.
    std::memset(&k[16], 0, 32);
    std::memcpy(&k[16], "HW2 recorder", 12);
    k[56] = 1; // accelerometer on
    k[57] = 4;
    k[58] = 2;
    k[59] = 1; // 8-bit samples
    return k;
}

// This and the other getters return a copy made under the lock. Changing a copy and handing it
// back takes two separate locks, so a change made in between is overwritten.
StatusFields Recorder::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void Recorder::setStatus(const StatusFields& status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

HW2_DeviceTime Recorder::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void Recorder::setClock(const HW2_DeviceTime& clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
}

SettingsBlock Recorder::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void Recorder::setSettings(const SettingsBlock& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

std::vector<Measurement> Recorder::measurements() const {
    std::lock_guard lock(mutex_);
    return measurements_;
}

void Recorder::addMeasurement(Measurement measurement) {
    std::lock_guard lock(mutex_);
    measurements_.push_back(std::move(measurement));
}

Faults Recorder::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

// Sets where the first listed measurement begins in memory; the later ones follow from it in
// listReply.
void Recorder::setFirstMemoryBlock(uint16_t block) {
    std::lock_guard lock(mutex_);
    firstMemoryBlock_ = block;
}

void Recorder::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

int Recorder::reboots() const {
    std::lock_guard lock(mutex_);
    return reboots_;
}

std::vector<Packet> Recorder::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void Recorder::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

// Forgets half-finished exchanges and ends a stall. Measurements, settings, clock and faults
// survive, so a stall fault that is still set takes hold again at its command.
void Recorder::beginSession() {
    std::lock_guard lock(mutex_);
    stalled_ = false;
    listCursor_ = 0;
    settingsFirstPart_.reset();
    requestedId_.reset();
}

Answer Recorder::handle(const uint8_t* data, size_t size) {
    Packet p;
    p.fill(0);
    // Short packets are padded with zeros and long ones cut, so the handlers can read their fixed
    // positions without checking the size.
    std::memcpy(p.data(), data, std::min(size, p.size()));
    Answer answer;
    int delayMs = 0;
    {
        std::lock_guard lock(mutex_);
        // Recorded before any fault applies, so received() also shows commands that got no answer.
        received_.push_back(p);
        delayMs = faults_.answerDelayMs;
        // Once the chosen command has come, every later command goes unanswered as well, until
        // beginSession.
        if (stalled_ || faults_.stallOn == p[0]) {
            stalled_ = true;
            return {};
        }
        // A refused command doesn't reach its handler, so it changes nothing in the recorder.
        answer = faults_.refuse.count(p[0]) ? refusal(p[0]) : handleLocked(p);
    }
    // Outside the lock: the test may look at the recorder meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return answer;
}

// The caller must hold the mutex. The handlers use the members directly, since the public getters
// and setters would lock it a second time.
Answer Recorder::handleLocked(const Packet& p) {
    switch (p[0]) {
    case 'f':
        return statusReply();
    case 0x81:
    case 0x83:
        return listReply(p[0]);
    case 'h':
        return settingsReply();
    case 'j':
        return settingsWrite(p);
    case 'd':
        clock_ = HW2_DeviceTime{p[1], p[3], p[4], p[5], p[6], p[7], p[8]};
        return {{reply({'d', 0})}};
    case 'k':
        settings_ = defaultSettings();
        return {{reply({'k'})}};
    case 'I':
    case 'J':
        measurements_.clear();
        return {{p[0] == 'I' ? reply({'I', 0}) : reply({'J'})}};
    case 'D': {
        // The id is sent low byte first. The cast keeps a top byte of 0x80 or more from being
        // shifted into the sign of an int.
        const uint32_t id = p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24;
        const auto gone = std::erase_if(measurements_, [id](const Measurement& m) { return m.id == id; });
        // Verdict 0 means that something was deleted, 0xFF that no measurement has this id.
        return {{reply({'D', static_cast<uint8_t>(gone ? 0 : 0xFF)})}};
    }
    case 'l':
        // A reboot sends no reply; the counter is how it can be observed.
        ++reboots_;
        return {};
    case '5':
        return dataRequest(p);
    case '7':
        return dataStream(p);
    default:
        return {};
    }
}

Answer Recorder::refusal(uint8_t command) const {
    // Commands judged by their first reply byte get another byte; the others a 0xFF verdict.
    const bool judgedByFirstByte = command == 'k' || command == 'J' || command == 0x81;
    // This command has no reply even when it succeeds, so a refusal shows only in the reboot
    // counter, which stays unchanged.
    if (command == 'l') {
        return {};
    }
    return {{reply({static_cast<uint8_t>(judgedByFirstByte ? 0 : command), 0xFF})}};
}

// Lays the status out at fixed offsets in 68 bytes and zeroes the rest. Chunking cuts after byte
// 61, so the four bytes of usageSeconds at 60 are spread over both packets.
Answer Recorder::statusReply() const {
    uint8_t r[68];
    std::memset(r, 0, sizeof r);
    put16(&r[0], status_.freeMemory);
    put16(&r[2], status_.totalMemory);
    r[10] = status_.batteryLevel;
    put16(&r[12], status_.raw12);
    r[14] = status_.raw14;
    r[15] = status_.raw15;
    putClock(&r[16], clock_);
    r[24] = status_.raw24;
    // Copies at most twelve characters; a shorter id is followed by zeros.
    std::memcpy(&r[46], instanceId_.data(), std::min<size_t>(12, instanceId_.size()));
    r[58] = status_.firmwareMinor;
    r[59] = status_.firmwareMajor;
    put32(&r[60], status_.usageSeconds);
    put16(&r[64], status_.lifetimeMeasurements);
    return chunked('f', r, sizeof r, faults_.oversizedLength);
}

std::vector<uint8_t> Recorder::listEntry(const Measurement& m, uint16_t firstBlock) const {
    std::vector<uint8_t> e(30, 0);
    put32(&e[2], m.id);
    e[6] = m.flagByteA;
    // Bit 0 is the flag, bits 1 to 3 the interval code and the bits from 4 up the range: flag set,
    // interval code 4 and range 1 give 1 + 8 + 16 = 0x19.
    e[7] = static_cast<uint8_t>((m.flag ? 1 : 0) | (m.intervalCode & 7) << 1 | m.gRangeCode << 4);
    e[8] = m.widthCode;
    // 5000 bytes take 5000 / 2046 + 1 = 3 blocks, and exactly 2046 bytes take 2. A claimed count
    // replaces this, so an entry can state a size its records don't have.
    const auto blocks =
        m.claimedBlocks.value_or(static_cast<uint16_t>(m.records.size() / kMemoryBlockBytes + 1));
    put16(&e[10], firstBlock);
    // The end is exclusive: it is the first block of the next measurement.
    put16(&e[12], static_cast<uint16_t>(firstBlock + blocks));
    putClock(&e[14], m.start);
    putClock(&e[22], m.end);
    return e;
}

// 0x81 rewinds the list, then each 0x83 returns up to two entries and moves the cursor past them.
// When none are left, or there were none at all, the reply begins with '8'.
Answer Recorder::listReply(uint8_t command) {
    if (command == 0x81) {
        listCursor_ = 0;
        return {{reply({0x81})}};
    }
    // An entry count of zero without the end reply; the cursor doesn't move, so a reader is told
    // the same each time.
    if (faults_.endlessList) {
        return {{reply({0x83, 0})}};
    }
    if (listCursor_ >= measurements_.size()) {
        return {{reply({'8'})}};
    }
    std::vector<uint8_t> entries;
    uint16_t firstBlock = firstMemoryBlock_;
    // Walks from the first measurement on every call, because a first block depends on the sizes
    // of all those before it. Entries before the cursor are built only for that sum.
    for (size_t i = 0; i < measurements_.size() && i < listCursor_ + 2; ++i) {
        const auto entry = listEntry(measurements_[i], firstBlock);
        // Read back from the entry itself, so a claimed block count also shifts the measurements
        // after it.
        firstBlock = static_cast<uint16_t>(entry[12] | entry[13] << 8);
        if (i >= listCursor_) {
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
    }
    const auto count = static_cast<uint8_t>(entries.size() / 30);
    // Advances by the true count even when the reply states a false one.
    listCursor_ += count;
    return {{reply({0x83, faults_.oversizedLength ? kOversized : count}, entries.data(), entries.size())}};
}

Answer Recorder::settingsReply() const {
    Answer answer = chunked('h', settings_.data(), settings_.size(), faults_.oversizedLength);
    if (faults_.settingsWrongFirstByte) {
        answer.packets.front()[0] = 'x';
    }
    return answer;
}

// The settings arrive in two packets, and a filled settingsFirstPart_ means the second is due. A
// correct first part gets no reply. The verdict here is 1 for success and 0 for a wrong length,
// unlike the commands where 0 is success.
Answer Recorder::settingsWrite(const Packet& p) {
    if (!settingsFirstPart_) {
        if (p[1] != kPayload) {
            return {{reply({'j', 0})}};
        }
        settingsFirstPart_.emplace(p.begin() + 2, p.end());
        return {};
    }
    auto block = std::move(*settingsFirstPart_);
    // Cleared before the length check, so after a bad second part the next packet is taken as a
    // first part again.
    settingsFirstPart_.reset();
    // This check also bounds the copy below: both parts together fill the settings block exactly.
    if (p[1] != settings_.size() - kPayload) {
        return {{reply({'j', 0})}};
    }
    block.insert(block.end(), p.begin() + 2, p.begin() + 2 + p[1]);
    std::copy(block.begin(), block.end(), settings_.begin());
    return {{reply({'j', 1})}};
}

Answer Recorder::dataRequest(const Packet& p) {
    const uint32_t id = p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24;
    const bool known = std::any_of(measurements_.begin(), measurements_.end(),
                                   [id](const Measurement& m) { return m.id == id; });
    // An unknown id also cancels an earlier request that hasn't been streamed yet.
    requestedId_ = known ? std::optional<uint32_t>(id) : std::nullopt;
    return {{reply({'5', static_cast<uint8_t>(known ? 0 : 0xFF)})}};
}

Answer Recorder::dataStream(const Packet& p) {
    // The start request repeats the data request with byte 1 set to 2 and id bytes 1-3 after it.
    if (!requestedId_ || p[1] != 2 || p[2] != static_cast<uint8_t>(*requestedId_ >> 8) ||
        p[3] != static_cast<uint8_t>(*requestedId_ >> 16) ||
        p[4] != static_cast<uint8_t>(*requestedId_ >> 24)) {
        return {};
    }
    // Looked up again, because the measurement may have been deleted since the data request.
    const auto m = std::find_if(measurements_.begin(), measurements_.end(),
                                [this](const Measurement& x) { return x.id == *requestedId_; });
    // Each stream needs its own data request; repeating the start alone gets no answer.
    requestedId_.reset();
    if (m == measurements_.end()) {
        return {};
    }
    // The packets are made as they are sent: a long measurement's first bytes leave at once.
    const auto records = std::make_shared<const std::vector<uint8_t>>(m->records);
    // Copied because the stream runs after the lock is released; faults set meanwhile affect the
    // next stream, not this one.
    const Faults faults = faults_;
    // Rounded up: 125 bytes need 3 blocks. A measurement without records still sends one block,
    // with no data in it.
    const size_t blocks = std::max<size_t>(1, (records->size() + kPayload - 1) / kPayload);
    // A negative value turns the cut off, and a value at or above the block count leaves the
    // stream whole.
    const bool cut =
        faults.cutStreamAfterBlocks >= 0 && static_cast<size_t>(faults.cutStreamAfterBlocks) < blocks;
    const size_t dataBlocks = cut ? static_cast<size_t>(faults.cutStreamAfterBlocks) : blocks;
    Answer answer;
    answer.disconnect = cut;
    // Each call hands out one packet and returns false once nothing is left. The lambda owns its
    // position and shares ownership of the records, so deleting the measurement doesn't disturb a
    // running stream. An empty packet in the queue marks the end of a transfer.
    answer.stream = [records, faults, blocks, dataBlocks, cut, next = size_t{0}, ended = false,
                     queued = std::vector<std::vector<uint8_t>>()](std::vector<uint8_t>& packet) mutable {
        while (queued.empty() && !ended) {
            if (next < dataBlocks) {
                const size_t b = next++;
                const size_t at = b * kPayload;
                const size_t n = at < records->size() ? std::min(kPayload, records->size() - at) : 0;
                // The mark 2 belongs to the last block of the whole recording, so a cut stream
                // ends without having sent it.
                queued.push_back(
                    reply({'7', static_cast<uint8_t>(b + 1 == blocks ? 2 : 0)}, records->data() + at, n));
                // With blocksPerRead 4, a transfer ends after blocks 4, 8, 12 and so on.
                if (faults.blocksPerRead > 0 && (b + 1) % static_cast<size_t>(faults.blocksPerRead) == 0) {
                    queued.emplace_back();
                }
                continue;
            }
            ended = true;
            if (cut || faults.omitEndBlock) {
                break;
            }
            // Unless the last data block ended its transfer, the end block gets one of its own.
            const bool transferEnded =
                faults.blocksPerRead > 0 && blocks % static_cast<size_t>(faults.blocksPerRead) == 0;
            // Without the second condition two empty packets would follow each other when the last
            // data block had already closed its transfer.
            if (faults.endBlockInOwnRead && !transferEnded) {
                queued.emplace_back();
            }
            // The end block is normally a packet of two bytes, shorter than the others; the fault
            // pads it to the full 64.
            queued.push_back(faults.fullLengthEndBlock ? reply({'8', 0}) : std::vector<uint8_t>{'8', 0});
        }
        if (queued.empty()) {
            return false;
        }
        packet = std::move(queued.front());
        queued.erase(queued.begin());
        return true;
    };
    return answer;
}

} // namespace hw2sim
