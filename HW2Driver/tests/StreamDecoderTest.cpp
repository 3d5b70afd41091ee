/*
 * Checks the decoding of a recording in two layers. The record walk turns a plain run of records
 * into three series, RR values, acceleration samples and timed beats, and derives the sample times
 * from the interval and the time marks. StreamDecoder sits above it: it takes USB transfers,
 * strips the two-byte head of the data blocks, and tells whether the end block has come. Both are
 * fed in pieces of any size and give up their result through take() at the end. StreamBuilder
 * produces the records, so the expected values follow from the calls that built them.
 */
#include "StreamDecoder.h"

#include "simulators/hw2/StreamBuilder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace hw2;
using hw2sim::StreamBuilder;

namespace {

// Copies a series into a vector, which googletest can compare and print.
template <typename T> std::vector<T> values(const Series<T>& series) {
    return {series.begin(), series.end()};
}

std::vector<int32_t> sampleTimes(const DecodedMeasurement& d) {
    std::vector<int32_t> times;
    for (const auto& s : d.acc) {
        times.push_back(s.time);
    }
    return times;
}

// One event of a stream: a sample, or a time mark at the given ms.
struct Event {
    // When this is false, markMs holds the time; for a sample it is ignored.
    bool sample;
    uint32_t markMs;
};
constexpr Event S{true, 0};
constexpr Event M(uint32_t ms) {
    return {false, ms};
}

// A time mark is the time carried by a beat record. The sample values and the beat's 800 are
// arbitrary, since only the times are compared.
std::vector<uint8_t> streamOf(std::initializer_list<Event> events) {
    StreamBuilder b;
    for (const Event& e : events) {
        e.sample ? b.acc8(1, 2, 3) : b.beat(800, e.markMs);
    }
    return b.bytes();
}

} // namespace

TEST(DriftCorrection, SampleTimesFollowTheMarks) {
    struct Case {
        const char* name;
        uint32_t intervalUs;
        std::vector<uint8_t> stream;
        std::vector<int32_t> times;
    };
    // The first sample lies one interval after 0. In the second case the clock stands at 100 when
    // the mark 1000 arrives: one far mark is not believed yet and merely stretches the steps to 21
    // ms, giving 121 and 142. The second far mark, 1100, makes the clock jump, and the next sample
    // is 1120. A clock that is ahead takes steps of 19 ms, so times keep rising unless a jump sets
    // them back.
    const Case cases[] = {
        {"marks in step", 20000, streamOf({S, S, M(40), S, S, M(80), S}), {20, 40, 60, 80, 100}},
        {"correction, then a jump after two far marks",
         20000,
         streamOf({S, S, S, M(60), S, S, M(1000), S, S, M(1100), S, S}),
         {20, 40, 60, 80, 100, 121, 142, 1120, 1140}},
        {"within one step nothing changes",
         80000,
         streamOf({S, S, M(200), S, S, S}),
         {80, 160, 240, 320, 400}},
        {"1250 us counts as 1 ms, a correction pays 1 ms a sample",
         1250,
         streamOf({S, S, M(10), S, S, S, S}),
         {1, 2, 4, 5, 6, 7}},
        {"a clock ahead of the marks is held back",
         20000,
         streamOf({S, S, S, S, S, M(40), S, S, S}),
         {20, 40, 60, 80, 100, 119, 138, 157}},
        {"a far mark behind twice jumps back",
         20000,
         streamOf({S, S, S, S, S, S, M(0), S, M(0), S}),
         {20, 40, 60, 80, 100, 120, 139, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampleTimes(decodeRecordStream(c.intervalUs, c.stream)), c.times) << c.name;
    }
}

TEST(RecordWalk, SeriesAxesAndEnds) {
    {
        StreamBuilder b;
        // A byte of 0xFF where a record should start ends the walk, so the 900 behind it is not
        // taken.
        b.rr(812).rawByte(0xFF).rr(900);
        const auto d = decodeRecordStream(20000, b.bytes());
        EXPECT_EQ(values(d.rr), std::vector<uint16_t>{812});
        EXPECT_TRUE(d.acc.empty());
        EXPECT_TRUE(d.timed.empty());
    }
    {
        StreamBuilder b;
        // A zero byte ends the walk as well, here before the first record.
        b.rawByte(0).rr(812);
        const auto d = decodeRecordStream(20000, b.bytes());
        EXPECT_TRUE(d.rr.empty() && d.acc.empty() && d.timed.empty());
    }
    {
        StreamBuilder b;
        // 16-bit samples are divided by 4 and rounded towards zero: -5 gives -1 and -4099 gives
        // -1024, where an arithmetic shift would give -2 and -1025. 8-bit samples pass unchanged.
        // Skipped records add nothing, and beats go to the timed series, not to the RR series,
        // with 0 and 65535 kept as values.
        b.acc16(-5, 5, -4099).skipped().acc8(-128, 127, -1).beat(0, 0).beat(65535, 0).rr(1);
        const auto d = decodeRecordStream(20000, b.bytes());
        ASSERT_EQ(d.acc.size(), 2u);
        EXPECT_EQ(d.acc[0].x, -1);
        EXPECT_EQ(d.acc[0].y, 1);
        EXPECT_EQ(d.acc[0].z, -1024);
        EXPECT_EQ(d.acc[1].x, -128);
        EXPECT_EQ(d.acc[1].y, 127);
        EXPECT_EQ(d.acc[1].z, -1);
        EXPECT_EQ(values(d.timed), (std::vector<uint16_t>{0, 65535}));
        EXPECT_EQ(values(d.rr), std::vector<uint16_t>{1});
    }
    {
        // A record cut off by the end of the stream is not read past the end.
        StreamBuilder b;
        b.rr(700).beat(800, 800);
        auto bytes = b.bytes();
        // Three bytes less leave the beat incomplete: it must vanish as a whole, while the RR
        // value before it stays.
        bytes.resize(bytes.size() - 3);
        const auto d = decodeRecordStream(20000, bytes);
        EXPECT_EQ(values(d.rr), std::vector<uint16_t>{700});
        EXPECT_TRUE(d.timed.empty());
    }
}

TEST(RecordWalk, PiecesOfAnySizeDecodeAsTheWhole) {
    StreamBuilder b;
    for (int i = 0; i < 30; ++i) {
        b.rr(static_cast<uint16_t>(600 + i)).acc16(-400, 40, static_cast<int16_t>(i));
        b.skipped()
            .acc8(-1, 2, static_cast<int8_t>(i))
            .beat(static_cast<uint16_t>(700 + i), static_cast<uint32_t>(20 * i));
    }
    b.rawByte(0xFF).rr(1); // nothing after the end of the records counts
    const auto whole = decodeRecordStream(20000, b.bytes());
    // Two samples in each of 30 rounds; this makes sure the reference itself is complete before
    // the pieces are compared with it.
    ASSERT_EQ(whole.acc.size(), 60u);
    // Small sizes split records at many different places, so the decoder has to carry the start of
    // a record over one or more calls; 62 is the payload step used for whole blocks further down.
    for (const size_t pieceSize : {1u, 2u, 3u, 5u, 11u, 12u, 13u, 62u}) {
        SCOPED_TRACE(pieceSize);
        RecordDecoder decoder(20000);
        const std::span<const uint8_t> bytes(b.bytes());
        for (size_t at = 0; at < bytes.size(); at += pieceSize) {
            decoder.feed(bytes.subspan(at, std::min(pieceSize, bytes.size() - at)));
            decoder.feed({}); // an empty piece, also while a record is carried
        }
        const auto pieces = decoder.take();
        EXPECT_EQ(values(pieces.rr), values(whole.rr));
        EXPECT_EQ(values(pieces.timed), values(whole.timed));
        EXPECT_EQ(sampleTimes(pieces), sampleTimes(whole));
        // The sizes must match before memcmp reads that many samples from both. It compares whole
        // structs, so bytes outside the named values have to agree too.
        ASSERT_EQ(pieces.acc.size(), whole.acc.size());
        EXPECT_EQ(std::memcmp(pieces.acc.data(), whole.acc.data(), whole.acc.size() * sizeof(HW2_AccSample)),
                  0);
    }
}

namespace {

using Bytes = std::vector<uint8_t>;

// A data block whose payload is 13 RR records holding `value` and one skipped record.
Bytes dataBlock(uint16_t value, uint8_t mark = 0, uint8_t first = '7') {
    StreamBuilder b;
    // blockValues steps through the RR series by the same 13, so the two must change together.
    for (int i = 0; i < 13; ++i) {
        b.rr(value);
    }
    b.skipped();
    // The head is the kind of block, '7' for data, and a mark, where 2 means the last data block.
    Bytes block{first, mark};
    block.insert(block.end(), b.bytes().begin(), b.bytes().end());
    return block;
}

const Bytes kShortEnd = {'8', 0};

// The end block padded to full length. It differs from a data block by its first byte, not by its
// size.
Bytes fullEnd() {
    Bytes block(kBlockSize, 0xFF);
    block[0] = '8';
    block[1] = 0;
    return block;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The block values the decoder took, one per data block.
std::vector<uint16_t> blockValues(const DecodedMeasurement& d) {
    std::vector<uint16_t> firstOfEachBlock;
    // With 13 values a block, indexes 0, 13 and 26 are the first values of three successive
    // blocks.
    for (size_t i = 0; i < d.rr.size(); i += 13) {
        firstOfEachBlock.push_back(d.rr[i]);
    }
    return firstOfEachBlock;
}

} // namespace

TEST(StreamDecoder, TransfersTakeDataBlocksAndCompleteAtTheEndBlock) {
    struct Case {
        const char* name;
        std::vector<Bytes> transfers;
        std::vector<uint16_t> blocks;
        bool complete;
        bool awaitsEndBlock;
    };
    // Data is taken up to the block marked 2 or the first block that is not data; what lies behind
    // is dropped, yet an end block at the end of the transfer still completes it. After { 1 marked
    // 2, 2 } the result is 1 alone. awaitsEndBlock is true just where the marked block closes the
    // transfer: the end block may then follow in a transfer of its own, as the case after it
    // shows.
    const Case cases[] = {
        {"two blocks and the short end block in one transfer",
         {join({dataBlock(1), dataBlock(2, 2), kShortEnd})},
         {1, 2},
         true,
         false},
        {"the short end block alone", {kShortEnd}, {}, true, false},
        {"whole blocks only: read again", {join({dataBlock(1), dataBlock(2)})}, {1, 2}, false, false},
        {"the last data block ends the walk", {join({dataBlock(1, 2), dataBlock(2)})}, {1}, false, false},
        {"another first byte ends the walk",
         {join({dataBlock(1), dataBlock(2, 0, 'x'), dataBlock(3)})},
         {1},
         false,
         false},
        {"a short block that is not the end block", {join({dataBlock(1), {'7', 0, 1}})}, {1}, false, false},
        {"after another first byte, a short end block still ends the transfer",
         {join({dataBlock(1), dataBlock(2, 0, 'x'), kShortEnd})},
         {1},
         true,
         false},
        {"a full-length end block after the last data block",
         {join({dataBlock(1), dataBlock(2, 2), fullEnd()})},
         {1, 2},
         true,
         false},
        {"a full-length end block where the data blocks stop",
         {join({dataBlock(1), fullEnd()})},
         {1},
         true,
         false},
        {"the last data block ends the transfer",
         {join({dataBlock(1), dataBlock(2, 2)})},
         {1, 2},
         false,
         true},
        {"a full-length end block in a transfer of its own",
         {join({dataBlock(1), dataBlock(2, 2)}), fullEnd()},
         {1, 2},
         true,
         false},
        {"blocks over several transfers",
         {dataBlock(1), dataBlock(2), join({dataBlock(3, 2), kShortEnd})},
         {1, 2, 3},
         true,
         false},
        {"nothing after the end block counts", {kShortEnd, dataBlock(1)}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A decoder keeps its state between transfers, so each case needs a fresh one.
        StreamDecoder decoder(20000);
        for (const Bytes& transfer : c.transfers) {
            decoder.feed(transfer);
        }
        EXPECT_EQ(decoder.complete(), c.complete);
        EXPECT_EQ(decoder.awaitsEndBlock(), c.awaitsEndBlock);
        EXPECT_EQ(blockValues(decoder.take()), c.blocks);
    }
}

TEST(StreamDecoder, RecordsSplitAcrossBlocksAndTransfersDecodeWhole) {
    StreamBuilder b;
    for (int i = 0; i < 20; ++i) {
        b.beat(static_cast<uint16_t>(700 + i), static_cast<uint32_t>(800 * i)).acc16(40, -40, 400);
    }
    const auto& records = b.bytes(); // 400 bytes: records straddle every block boundary
    std::vector<Bytes> blocks;
    // 400 bytes in steps of 62 make 7 blocks. The last one starts at 372, holds 28 bytes of
    // records and is marked 2; the 0xFF filling behind them ends the record walk.
    for (size_t at = 0; at < records.size(); at += 62) {
        Bytes block(kBlockSize, 0xFF);
        block[0] = '7';
        block[1] = at + 62 >= records.size() ? 2 : 0;
        std::copy(records.begin() + static_cast<long>(at),
                  records.begin() + static_cast<long>(std::min(records.size(), at + 62)), block.begin() + 2);
        blocks.push_back(block);
    }
    for (const bool blockPerTransfer : {true, false}) {
        SCOPED_TRACE(blockPerTransfer ? "one block a transfer" : "one transfer");
        StreamDecoder decoder(20000);
        Bytes all;
        for (const Bytes& block : blocks) {
            if (blockPerTransfer) {
                decoder.feed(block);
            } else {
                all.insert(all.end(), block.begin(), block.end());
            }
        }
        // With one block a transfer, all is empty here and the end block travels alone, after the
        // marked block has closed the previous transfer. Otherwise this is the single transfer
        // with everything in it.
        decoder.feed(join({all, kShortEnd}));
        ASSERT_TRUE(decoder.complete());
        const auto d = decoder.take();
        // The builder noted the beats while writing them, so a record damaged at a block boundary
        // shows as a wrong or missing value.
        EXPECT_EQ(values(d.timed), b.expected().beats);
        EXPECT_EQ(d.acc.size(), 20u);
    }
}
