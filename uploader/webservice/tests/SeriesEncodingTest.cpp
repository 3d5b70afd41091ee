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

TEST(SeriesEncoding, emptySeriesIsTheEmptyZlibStream) {
    EXPECT_EQ(encodeSeries({}), "eJwDAAAAAAE=");
}

TEST(SeriesEncoding, streamStartsWithTheDefaultLevelHeader) {
    const ByteBuffer compressed = compressBuffer(packRrSeries({1000, 65535, 800}).data(), 6);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[0], 0x78);
    EXPECT_EQ(compressed[1], 0x9C);
}

TEST(SeriesEncoding, decodingGivesBackThePackedBytes) {
    std::mt19937 random(7);
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 100000u}) {
        std::vector<std::uint16_t> rr(length);
        for (auto& value : rr)
            value = static_cast<std::uint16_t>(random());
        const ByteBuffer packed = packRrSeries(rr);
        const std::string text = encodeSeries(packed);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(text.size() % 4, 0u);
        const auto decoded = analysis::decodeSeries(text);
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(*decoded, packed);
        EXPECT_EQ(analysis::unpackUnsigned16(*decoded), rr);
    }
}

} // namespace
