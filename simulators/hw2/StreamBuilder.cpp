#include "StreamBuilder.h"

#include <cmath>

namespace hw2sim {

StreamBuilder& StreamBuilder::rr(uint16_t value) {
    bytes_.insert(bytes_.end(), {1, 0});
    put16(value);
    expected_.rrValues.push_back(value);
    return *this;
}

StreamBuilder& StreamBuilder::beat(uint16_t intervalMs, uint32_t markMs) {
    bytes_.insert(bytes_.end(), {5, 0});
    put16(intervalMs);
    bytes_.insert(bytes_.end(), {0, 0, 0, 0});
    put32(markMs);
    expected_.beats.push_back(intervalMs);
    return *this;
}

StreamBuilder& StreamBuilder::acc16(int16_t x, int16_t y, int16_t z) {
    bytes_.insert(bytes_.end(), {10, 0});
    put16(static_cast<uint16_t>(x));
    put16(static_cast<uint16_t>(y));
    put16(static_cast<uint16_t>(z));
    expected_.axes.push_back(
        {static_cast<int16_t>(x / 4), static_cast<int16_t>(y / 4), static_cast<int16_t>(z / 4)});
    return *this;
}

StreamBuilder& StreamBuilder::acc8(int8_t x, int8_t y, int8_t z) {
    bytes_.insert(bytes_.end(),
                  {11, static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z)});
    expected_.axes.push_back({x, y, z});
    return *this;
}

StreamBuilder& StreamBuilder::skipped() {
    bytes_.insert(bytes_.end(), {16, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return *this;
}

StreamBuilder& StreamBuilder::rawByte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

void StreamBuilder::put16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void StreamBuilder::put32(uint32_t value) {
    put16(static_cast<uint16_t>(value));
    put16(static_cast<uint16_t>(value >> 16));
}

StreamBuilder buildRecording(const RecordingPlan& plan) {
    StreamBuilder stream;
    const double sampleUs = plan.sampleIntervalUs * (1.0 - plan.driftPpm * 1e-6);
    uint64_t beatEndUs = 0;
    uint64_t samples = 0;
    for (int i = 0; i < plan.beats; ++i) {
        // A varied but repeatable rhythm around the mean.
        const int rr = plan.meanRrMs + static_cast<int>((i * 37) % 61) - 30;
        beatEndUs += static_cast<uint64_t>(rr) * 1000;
        while (plan.withSamples &&
               std::llround((samples + 1) * sampleUs) <= static_cast<long long>(beatEndUs)) {
            ++samples;
            const auto phase = static_cast<int>(samples % 200);
            if (plan.fourteenBit) {
                stream.acc16(static_cast<int16_t>(phase * 40 - 4000), static_cast<int16_t>(-phase * 20),
                             static_cast<int16_t>(4096 - phase));
            } else {
                stream.acc8(static_cast<int8_t>(phase - 100), static_cast<int8_t>(phase / 2),
                            static_cast<int8_t>(-phase / 3));
            }
        }
        stream.beat(static_cast<uint16_t>(rr), static_cast<uint32_t>(beatEndUs / 1000));
    }
    return stream;
}

} // namespace hw2sim
