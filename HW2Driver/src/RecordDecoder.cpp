/*
 * Turns a byte stream of tagged records into three series. feed() cuts the stream by the length
 * table, holds a cut record in `carried_` until the next piece completes it, and passes whole
 * records to decode(), which appends to `out_`. Time marks and accelerometer samples share one
 * clock, so pieces have to be fed in stream order. take() moves the finished series out.
 */
#include "RecordDecoder.h"

#include "Bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hw2 {

namespace {

// Record length by tag; 0 for a byte that is no tag.
constexpr std::array<uint8_t, 256> kRecordLengths = [] {
    // Bytes left at 0 here are what feed() takes for the end of the stream.
    std::array<uint8_t, 256> lengths{};
    lengths[kTagRr] = 4;
    lengths[kTagTimed] = 12;
    lengths[kTagAcc16] = 8;
    lengths[kTagAcc8] = 4;
    lengths[kTagSkipped] = 10;
    return lengths;
}();

constexpr size_t kShortestRecord = 4;
constexpr size_t kTimedRecord = 12;

// Division truncates towards zero, where a shift would round down: -7 gives -1, not -2.
int16_t axis16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<int16_t>(readU16(p)) / 4);
}

} // namespace

// Upper bounds by record size: 1200 bytes hold at most 300 rr, 100 timed or 300 acc values.
void RecordDecoder::reserveFor(size_t recordBytes) {
    out_.rr.reserve(recordBytes / kShortestRecord);
    out_.timed.reserve(recordBytes / kTimedRecord);
    out_.acc.reserve(recordBytes / kShortestRecord);
}

void RecordDecoder::feed(std::span<const uint8_t> piece) {
    // An empty piece may have no bytes behind it at all: nothing to copy from.
    if (ended_ || piece.empty()) {
        return;
    }
    const uint8_t* p = piece.data();
    size_t left = piece.size();
    if (carriedLength_ > 0) {
        // Never 0, since a record is carried only after its tag was recognised. A timed record cut
        // after 5 bytes takes 7 from this piece.
        const size_t length = kRecordLengths[carried_[0]];
        const size_t taken = std::min(length - carriedLength_, left);
        std::memcpy(carried_.data() + carriedLength_, p, taken);
        carriedLength_ += taken;
        p += taken;
        left -= taken;
        if (carriedLength_ < length) {
            return;
        }
        decode(carried_.data());
        carriedLength_ = 0;
    }
    while (left > 0) {
        const size_t length = kRecordLengths[*p];
        // Without this stop a zero length would never advance the loop.
        if (length == 0) {
            ended_ = true;
            return;
        }
        if (length > left) {
            std::memcpy(carried_.data(), p, left);
            carriedLength_ = left;
            return;
        }
        decode(p);
        p += length;
        left -= length;
    }
}

void RecordDecoder::decode(const uint8_t* r) {
    switch (r[0]) {
    case kTagRr:
        out_.rr.push_back(readU16(r + 2));
        break;
    case kTagTimed:
        out_.timed.push_back(readU16(r + 2));
        // The mark steers the samples that follow it; those already appended keep their times.
        clock_.mark(readU32(r + 8));
        break;
    case kTagAcc16:
        out_.acc.push_back(
            HW2_AccSample{axis16(r + 2), axis16(r + 4), axis16(r + 6), {}, clock_.nextSample()});
        break;
    case kTagAcc8:
        out_.acc.push_back(HW2_AccSample{static_cast<int8_t>(r[1]),
                                         static_cast<int8_t>(r[2]),
                                         static_cast<int8_t>(r[3]),
                                         {},
                                         clock_.nextSample()});
        break;
    // Skipped records end here: their 10 bytes are consumed and yield no value.
    default:
        break;
    }
}

// Moves out just the series; the clock, a carried record and the end flag stay as they are.
DecodedMeasurement RecordDecoder::take() {
    return std::exchange(out_, {});
}

DecodedMeasurement decodeRecordStream(uint32_t sampleIntervalUs, std::span<const uint8_t> stream) {
    RecordDecoder decoder(sampleIntervalUs);
    decoder.reserveFor(stream.size());
    decoder.feed(stream);
    return decoder.take();
}

} // namespace hw2
