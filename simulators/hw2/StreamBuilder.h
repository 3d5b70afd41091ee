#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hw2sim {

// What a driver should decode from a record stream, time marks aside.
struct ExpectedSeries {
    std::vector<uint16_t> rrValues;           // tag-1 records
    std::vector<uint16_t> beats;              // tag-5 records: the beat-to-beat intervals
    std::vector<std::array<int16_t, 3>> axes; // tag-10 and tag-11 samples as decoded
};

// Builds a measurement's record stream record by record.
class StreamBuilder {
public:
    StreamBuilder& rr(uint16_t value);
    StreamBuilder& beat(uint16_t intervalMs, uint32_t markMs);
    // A 16-bit sample with the recorder's raw axis values (the driver divides them by 4).
    StreamBuilder& acc16(int16_t x, int16_t y, int16_t z);
    StreamBuilder& acc8(int8_t x, int8_t y, int8_t z);
    StreamBuilder& skipped();
    StreamBuilder& rawByte(uint8_t value);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const ExpectedSeries& expected() const { return expected_; }

private:
    void put16(uint16_t value);
    void put32(uint32_t value);

    std::vector<uint8_t> bytes_;
    ExpectedSeries expected_;
};

// How the values of a synthetic recording vary.
enum class RecordingShape {
    // A short repeating rhythm and saw-tooth samples: small streams, values easy to follow.
    Regular,
    // A heart rate that wanders with activity, breathing and noise, the odd early beat, and
    // samples of a moving body: streams that compress about as badly as real recordings.
    Irregular,
    // Intervals and samples drawn at random over their whole range: streams that hardly compress,
    // the largest answers a day can give.
    Noisy,
};

// A synthetic recording: beats of about `meanRrMs` with their time marks and, between them,
// accelerometer samples every `sampleIntervalUs` on a clock that runs `driftPpm` fast.
struct RecordingPlan {
    int beats = 100;
    int meanRrMs = 800;
    uint32_t sampleIntervalUs = 20000;
    bool fourteenBit = false;
    bool withSamples = true;
    int driftPpm = 0;
    RecordingShape shape = RecordingShape::Regular;
    uint32_t seed = 1; // the random shapes' pseudo-random sequence: equal seeds, equal recordings
};
StreamBuilder buildRecording(const RecordingPlan& plan);

} // namespace hw2sim
