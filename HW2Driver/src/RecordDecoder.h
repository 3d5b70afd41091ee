#pragma once

#include "HW2Driver/HW2Driver.h"
#include "SampleClock.h"
#include "Series.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hw2 {

enum RecordTag : uint8_t { kTagRr = 1, kTagTimed = 5, kTagAcc16 = 10, kTagAcc8 = 11, kTagSkipped = 16 };
inline constexpr size_t kLongestRecord = 12;

struct DecodedMeasurement {
    Series<uint16_t> rr;
    Series<uint16_t> timed;
    Series<HW2_AccSample> acc;
};

// Walks a record stream that arrives in pieces and builds the three series, timing the
// accelerometer samples with the drift-corrected clock. A record cut by the end of a piece is
// finished from the next one; a byte that is no tag ends the stream for good.
class RecordDecoder {
public:
    explicit RecordDecoder(uint32_t sampleIntervalUs) : clock_(sampleIntervalUs) {}

    // Sizes the series for `recordBytes` of records already at hand, so they need not grow
    // while they are decoded.
    void reserveFor(size_t recordBytes);
    void feed(std::span<const uint8_t> piece);
    // The series so far; the decoder is left empty.
    DecodedMeasurement take();

private:
    void decode(const uint8_t* record);

    SampleClock clock_;
    DecodedMeasurement out_;
    std::array<uint8_t, kLongestRecord> carried_{};
    size_t carriedLength_ = 0;
    bool ended_ = false;
};

// A whole record stream at once; a record cut by the end of the stream is dropped.
DecodedMeasurement decodeRecordStream(uint32_t sampleIntervalUs, std::span<const uint8_t> stream);

} // namespace hw2
