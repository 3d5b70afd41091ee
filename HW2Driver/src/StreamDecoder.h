#pragma once

#include "RecordDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hw2 {

inline constexpr size_t kBlockSize = 64;
inline constexpr uint8_t kDataBlock = '7';
inline constexpr uint8_t kEndBlock = '8';
inline constexpr uint8_t kLastDataBlockMark = 2;

// Receives one measurement's data stream transfer by transfer and decodes each transfer as it
// arrives, so the stream is never held whole.
//
// Each transfer is walked in 64-byte blocks from its start: data blocks ('7') give their bytes
// 2-63 to the record stream, up to the block marked as the last one (byte 1 = 2) or another
// first byte. The end block ('8') completes the stream where the walk stops, short or
// full-length, and also as the short block that ends a transfer.
class StreamDecoder {
public:
    // The series grow with what arrives: what the measurement list announces is no size to trust.
    explicit StreamDecoder(uint32_t sampleIntervalUs) : records_(sampleIntervalUs) {}

    void feed(std::span<const uint8_t> transfer);
    // The end block has arrived.
    bool complete() const { return complete_; }
    // The last transfer ended right after the last data block: only the end block is due.
    bool awaitsEndBlock() const { return awaitsEndBlock_; }
    DecodedMeasurement take() { return records_.take(); }

private:
    RecordDecoder records_;
    bool complete_ = false;
    bool awaitsEndBlock_ = false;
};

} // namespace hw2
