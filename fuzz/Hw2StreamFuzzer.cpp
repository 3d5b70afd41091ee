// The record stream of an HW2 measurement: the first byte picks the accelerometer's sample
// interval code as a list entry carries it, the rest is the stream.
#include "Records.h"
#include "StreamDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    hw2::decodeRecordStream(hw2::sampleIntervalUs(data[0]), std::span(data + 1, size - 1));
    return 0;
}
