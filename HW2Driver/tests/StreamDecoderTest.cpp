#include "StreamDecoder.h"

#include "simulators/hw2/StreamBuilder.h"

#include <gtest/gtest.h>

using namespace hw2;
using hw2sim::StreamBuilder;

namespace {

std::vector<int32_t> sampleTimes(const DecodedMeasurement& d) {
    std::vector<int32_t> times;
    for (const auto& s : d.acc) {
        times.push_back(s.time);
    }
    return times;
}

// One event of a stream: a sample, or a time mark at the given ms.
struct Event {
    bool sample;
    uint32_t markMs;
};
constexpr Event S{true, 0};
constexpr Event M(uint32_t ms) {
    return {false, ms};
}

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
        b.rr(812).rawByte(0xFF).rr(900);
        const auto d = decodeRecordStream(20000, b.bytes());
        EXPECT_EQ(d.rr, std::vector<uint16_t>{812});
        EXPECT_TRUE(d.acc.empty());
        EXPECT_TRUE(d.timed.empty());
    }
    {
        StreamBuilder b;
        b.rawByte(0).rr(812);
        const auto d = decodeRecordStream(20000, b.bytes());
        EXPECT_TRUE(d.rr.empty() && d.acc.empty() && d.timed.empty());
    }
    {
        StreamBuilder b;
        b.acc16(-5, 5, -4099).skipped().acc8(-128, 127, -1).beat(0, 0).beat(65535, 0).rr(1);
        const auto d = decodeRecordStream(20000, b.bytes());
        ASSERT_EQ(d.acc.size(), 2u);
        EXPECT_EQ(d.acc[0].x, -1);
        EXPECT_EQ(d.acc[0].y, 1);
        EXPECT_EQ(d.acc[0].z, -1024);
        EXPECT_EQ(d.acc[1].x, -128);
        EXPECT_EQ(d.acc[1].y, 127);
        EXPECT_EQ(d.acc[1].z, -1);
        EXPECT_EQ(d.timed, (std::vector<uint16_t>{0, 65535}));
        EXPECT_EQ(d.rr, std::vector<uint16_t>{1});
    }
    {
        // A record cut off by the end of the stream is not read past the end.
        StreamBuilder b;
        b.rr(700).beat(800, 800);
        auto bytes = b.bytes();
        bytes.resize(bytes.size() - 3);
        const auto d = decodeRecordStream(20000, bytes);
        EXPECT_EQ(d.rr, std::vector<uint16_t>{700});
        EXPECT_TRUE(d.timed.empty());
    }
}

namespace {

std::vector<uint8_t> dataBlock(uint8_t mark, uint8_t fill, uint8_t first = '7') {
    std::vector<uint8_t> block(kBlockSize, fill);
    block[0] = first;
    block[1] = mark;
    return block;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

} // namespace

TEST(BlockCollection, TakesDataBlocksUpToTheLastOrAnotherMark) {
    struct Case {
        const char* name;
        std::vector<uint8_t> received;
        size_t streamBytes;
        bool complete;
    };
    const std::vector<uint8_t> end = {'8', 0};
    const Case cases[] = {
        {"two blocks and the end block in one read", join({dataBlock(0, 1), dataBlock(2, 2), end}), 124,
         true},
        {"the end block alone", end, 0, true},
        {"whole blocks only: read again", join({dataBlock(0, 1), dataBlock(0, 2)}), 124, false},
        {"the last data block ends the walk", join({dataBlock(2, 1), dataBlock(0, 2)}), 62, false},
        {"another first byte ends the walk", join({dataBlock(0, 1), dataBlock(0, 2, 'x'), dataBlock(0, 3)}),
         62, false},
        {"a short block that is not the end block", join({dataBlock(0, 1), {'7', 0, 1}}), 62, false},
        {"a full-length end block is no short block", join({dataBlock(0, 1), dataBlock(0, 0, '8')}), 62,
         false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream;
        collectDataBlocks(stream, c.received);
        EXPECT_EQ(stream.size(), c.streamBytes) << c.name;
        EXPECT_EQ(endsWithEndBlock(c.received), c.complete) << c.name;
    }
}

TEST(BlockCollection, RecordsSplitAcrossBlocksDecodeWhole) {
    StreamBuilder b;
    for (int i = 0; i < 20; ++i) {
        b.beat(static_cast<uint16_t>(700 + i), static_cast<uint32_t>(800 * i)).acc16(40, -40, 400);
    }
    const auto& records = b.bytes(); // 400 bytes: records straddle every block boundary
    std::vector<uint8_t> stream;
    for (size_t at = 0; at < records.size(); at += 62) {
        auto block = dataBlock(at + 62 >= records.size() ? 2 : 0, 0xFF);
        std::copy(records.begin() + static_cast<long>(at),
                  records.begin() + static_cast<long>(std::min(records.size(), at + 62)), block.begin() + 2);
        collectDataBlocks(stream, block);
    }
    const auto d = decodeRecordStream(20000, stream);
    EXPECT_EQ(d.timed, b.expected().beats);
    EXPECT_EQ(d.acc.size(), 20u);
}
