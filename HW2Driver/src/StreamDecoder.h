#pragma once

#include "HW2Driver/HW2Driver.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hw2 {

inline constexpr size_t kBlockSize = 64;
inline constexpr uint8_t kDataBlock = '7';
inline constexpr uint8_t kEndBlock = '8';
inline constexpr uint8_t kLastDataBlockMark = 2;

enum RecordTag : uint8_t { kTagRr = 1, kTagTimed = 5, kTagAcc16 = 10, kTagAcc8 = 11, kTagSkipped = 16 };

struct DecodedMeasurement {
    std::vector<uint16_t> rr;
    std::vector<uint16_t> timed;
    std::vector<HW2_AccSample> acc;
};

// Appends bytes 2-63 of each data block of one read to the record stream.
void collectDataBlocks(std::vector<uint8_t>& stream, std::span<const uint8_t> received);

// True when a read ends with a short block beginning with the end mark.
bool endsWithEndBlock(std::span<const uint8_t> received);

// Walks the record stream and builds the three series, timing the accelerometer samples
// with the drift-corrected clock.
DecodedMeasurement decodeRecordStream(uint32_t sampleIntervalUs, std::span<const uint8_t> stream);

} // namespace hw2
