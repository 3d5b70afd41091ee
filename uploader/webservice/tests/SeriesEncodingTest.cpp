// The series wire form, checked against the service's independent decoder.
#include "webservice/SeriesEncoding.h"

#include "simulators/service/SeriesDecoding.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(Base64, rfc4648Vectors) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(encodeBase64String(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  text);
}

TEST(Base64, appendsToTheGivenText) {
    std::string out = "x";
    const std::uint8_t bytes[] = {'f', 'o'};
    base64Encode(bytes, 2, out);
    EXPECT_EQ(out, "xZm8=");
}

TEST(SeriesEncoding, rrValuesPackBigEndian) {
    EXPECT_EQ(packRrSeries({1000, 65535, 800}), (ByteBuffer{0x03, 0xE8, 0xFF, 0xFF, 0x03, 0x20}));
    EXPECT_TRUE(packRrSeries({}).empty());
}

TEST(SeriesEncoding, emptySeriesIsTheEightByteEmptyStream) {
    const std::string text = encodeSeries({});
    // Eight bytes: the level-6 header 78 9C, one empty final block, Adler-32.
    EXPECT_EQ(text, "eJwDAAAAAAE=");
    const auto decoded = analysis::decodeSeries(text);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->empty());
}

// Whatever compresses the series, the service reads it with zlib: every stream must be a standard
// zlib stream that zlib's inflate reads to its end, checksum included, giving the same bytes.
TEST(SeriesEncoding, zlibInflateReadsEveryStreamBack) {
    std::mt19937 random(11);
    auto bytes = [&](std::size_t length, auto next) {
        ByteBuffer b(length);
        for (auto& byte : b)
            byte = static_cast<std::uint8_t>(next());
        return b;
    };
    std::int16_t wander = 0;
    std::vector<std::uint16_t> axis(50 * 3600);
    for (auto& value : axis)
        value = static_cast<std::uint16_t>(wander += static_cast<std::int16_t>(random() % 7) - 3);
    const std::pair<const char*, ByteBuffer> rows[] = {
        {"nothing", {}},
        {"one byte", {0x7F}},
        {"one megabyte of zeros", ByteBuffer(1 << 20, 0)},
        {"incompressible noise", bytes(300000, [&] { return random(); })},
        {"an hour of a wandering 16-bit axis", packRrSeries(axis)},
        {"runs longer than a deflate match",
         bytes(200000, [&, n = 0]() mutable { return (n++ / 1000) % 3; })},
    };
    for (const auto& [name, packed] : rows) {
        SCOPED_TRACE(name);
        const ByteBuffer stream = compressBuffer(packed.data(), packed.size());
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(stream[0], 0x78); // deflate with a 32 KiB window
        EXPECT_EQ(stream[1], 0x9C); // at zlib's default level 6
        EXPECT_EQ(((stream[0] << 8) | stream[1]) % 31, 0);
        EXPECT_EQ(stream[1] & 0x20, 0); // no preset dictionary
        const auto inflated = analysis::inflateStream(stream);
        ASSERT_TRUE(inflated);
        EXPECT_EQ(*inflated, packed);
    }
}

// One encoder and one packing buffer serve every length in turn, shorter ones after longer ones too.
TEST(SeriesEncoding, decodingGivesBackThePackedBytes) {
    std::mt19937 random(7);
    SeriesEncoder encoder;
    ByteBuffer packed;
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 100000u, 3u, 0u, 70000u}) {
        std::vector<std::uint16_t> rr(length);
        for (auto& value : rr)
            value = static_cast<std::uint16_t>(random());
        packRrSeries(rr, packed);
        EXPECT_EQ(packed, packRrSeries(rr));
        const std::string text = encoder.encode(packed);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(text.size() % 4, 0u);
        const auto decoded = analysis::decodeSeries(text);
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(*decoded, packed);
        EXPECT_EQ(analysis::unpackUnsigned16(*decoded), rr);
    }
}

// The program's path: the encoder packs into its own buffer, which grows past a day of 50 Hz
// samples and then serves shorter series; every text decodes to exactly what was packed.
TEST(SeriesEncoding, encoderPackingBufferGivesBackEverySeries) {
    constexpr std::size_t dayOf50Hz = 24 * 3600 * 50;
    std::mt19937 random(5);
    SeriesEncoder encoder;
    for (std::size_t length : {0u, 3u, 100000u, static_cast<unsigned>(dayOf50Hz), 2u, 0u, 70000u}) {
        std::vector<std::uint16_t> values(length);
        std::uint16_t wander = 0;
        for (auto& value : values)
            value = wander = static_cast<std::uint16_t>(wander + random() % 7 - 3);
        const std::string text =
            encoder.encode(length * 2, [&](std::uint8_t* out) { packRrSeries(values, out); });
        const auto decoded = analysis::decodeSeries(text);
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(*decoded, packRrSeries(values)) << length;
    }
}

} // namespace
