#include "StreamDecoder.h"

#include "Bytes.h"

#include <cstdlib>

namespace hw2 {

void collectDataBlocks(std::vector<uint8_t>& stream, std::span<const uint8_t> received) {
    for (size_t at = 0; at + kBlockSize <= received.size(); at += kBlockSize) {
        const uint8_t* block = received.data() + at;
        if (block[0] != kDataBlock) {
            return;
        }
        stream.insert(stream.end(), block + 2, block + kBlockSize);
        if (block[1] == kLastDataBlockMark) {
            return;
        }
    }
}

bool endsWithEndBlock(std::span<const uint8_t> received) {
    const size_t length = received.size();
    return length % kBlockSize != 0 && received[length - length % kBlockSize] == kEndBlock;
}

namespace {

// The sample clock, steered towards the recorder's time marks.
class SampleClock {
public:
    explicit SampleClock(uint32_t sampleIntervalUs)
        : step_(sampleIntervalUs / 1000), maxFix_(step_ / 20 > 0 ? step_ / 20 : 1) {}

    void mark(int64_t markMs) {
        const int64_t diff = t_ - markMs;
        const int64_t avg = (diff + lastDiff_) / 2;
        if (avg > step_) {
            if (diff > 2 * step_ && std::llabs(lastDiff_) > 2 * step_) {
                jumpTo(markMs);
            } else {
                pending_ = -step_;
            }
        } else if (avg < -step_) {
            if (diff < -2 * step_ && std::llabs(lastDiff_) > 2 * step_) {
                jumpTo(markMs);
            } else {
                pending_ = step_;
            }
        }
        lastDiff_ = diff;
    }

    // The sample's time in ms; kept as the record's 32-bit field.
    int32_t nextSample() {
        t_ += step_;
        if (pending_ > 0) {
            const int64_t fix = pending_ < maxFix_ ? pending_ : maxFix_;
            t_ += fix;
            pending_ -= fix;
        } else if (pending_ < 0) {
            const int64_t fix = pending_ > -maxFix_ ? pending_ : -maxFix_;
            t_ += fix;
            pending_ -= fix;
        }
        return static_cast<int32_t>(t_);
    }

private:
    void jumpTo(int64_t markMs) {
        t_ = markMs;
        pending_ = 0;
    }

    // Wider than the recorder's 32-bit values, so no mark can overflow the arithmetic.
    const int64_t step_;
    const int64_t maxFix_;
    int64_t t_ = 0;
    int64_t pending_ = 0;
    int64_t lastDiff_ = 0;
};

size_t recordLength(uint8_t tag) {
    switch (tag) {
    case kTagRr:
    case kTagAcc8:
        return 4;
    case kTagTimed:
        return 12;
    case kTagAcc16:
        return 8;
    case kTagSkipped:
        return 10;
    default:
        return 0;
    }
}

int16_t axis16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<int16_t>(readU16(p)) / 4);
}

// Walks the record boundaries only, so the series can be sized once.
void reserveSeries(std::span<const uint8_t> stream, DecodedMeasurement& out) {
    size_t counts[3] = {0, 0, 0};
    for (size_t at = 0; at < stream.size();) {
        const uint8_t tag = stream[at];
        const size_t length = recordLength(tag);
        if (length == 0 || length > stream.size() - at) {
            break;
        }
        counts[tag == kTagRr ? 0 : tag == kTagTimed ? 1 : 2] += tag != kTagSkipped;
        at += length;
    }
    out.rr.reserve(counts[0]);
    out.timed.reserve(counts[1]);
    out.acc.reserve(counts[2]);
}

} // namespace

DecodedMeasurement decodeRecordStream(uint32_t sampleIntervalUs, std::span<const uint8_t> stream) {
    DecodedMeasurement out;
    reserveSeries(stream, out);
    SampleClock clock(sampleIntervalUs);
    size_t at = 0;
    while (at < stream.size()) {
        const uint8_t* r = stream.data() + at;
        const size_t length = recordLength(r[0]);
        if (length == 0 || length > stream.size() - at) {
            break;
        }
        switch (r[0]) {
        case kTagRr:
            out.rr.push_back(readU16(r + 2));
            break;
        case kTagTimed:
            out.timed.push_back(readU16(r + 2));
            clock.mark(readU32(r + 8));
            break;
        case kTagAcc16:
            out.acc.push_back(
                HW2_AccSample{axis16(r + 2), axis16(r + 4), axis16(r + 6), {}, clock.nextSample()});
            break;
        case kTagAcc8:
            out.acc.push_back(HW2_AccSample{static_cast<int8_t>(r[1]),
                                            static_cast<int8_t>(r[2]),
                                            static_cast<int8_t>(r[3]),
                                            {},
                                            clock.nextSample()});
            break;
        default:
            break;
        }
        at += length;
    }
    return out;
}

} // namespace hw2
