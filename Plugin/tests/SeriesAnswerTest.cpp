/*
 * Checks the form in which series reach the page: values are packed into bytes, compressed into
 * one zlib stream and written as base64 text. The results are compared with fixed bytes and also
 * read back with the simulated service's decoder, so packing and unpacking do not share code here.
 * The last test checks which of these texts end up in the map for one record.
 */
#include "Plugin/SeriesAnswer.h"

#include "simulators/service/SeriesDecoding.h"

#include <gtest/gtest.h>

using namespace plugin;
using pluginkit::variant;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes decoded(const std::string& text) {
    const auto bytes = analysis::decodeSeries(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    // A failed decoding is reported above and continues with no bytes, so the remaining cases
    // still run.
    return bytes.value_or(Bytes{});
}

bool onlyBase64Alphabet(const std::string& text) {
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
           std::string::npos;
}

} // namespace

TEST(SeriesAnswer, ByteLayouts) {
    struct Case {
        const char* name;
        ByteBuffer bytes;
        Bytes expected;
    } cases[] = {
        {"RR 1000 and 65535", packRrSeries({1000, 65535}), {0x03, 0xE8, 0xFF, 0xFF}},
        {"16-bit x of -2 and 300",
         axisBytes(std::vector<AccData16bit>{{-2, 5, 6}, {300, 7, 8}}, Axis::X),
         {0xFF, 0xFE, 0x01, 0x2C}},
        {"16-bit z", axisBytes(std::vector<AccData16bit>{{1, 2, -32768}}, Axis::Z), {0x80, 0x00}},
        {"8-bit y of -2 and 127",
         axisBytes(std::vector<AccData8bit>{{0, -2, 0}, {0, 127, 0}}, Axis::Y),
         {0xFE, 0x7F}},
        {"8-bit x of -128", axisBytes(std::vector<AccData8bit>{{-128, 0, 0}}, Axis::X), {0x80}},
        {"empty", axisBytes(std::vector<AccData8bit>{}, Axis::X), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 16-bit values go high byte first: 1000 is 0x03E8 and gives 03 E8, and -2 is FF FE in
        // two's complement. 8-bit values take one byte, so -2 is FE. Swapped bytes would decode to
        // wrong values without any error.
        EXPECT_EQ(c.bytes, c.expected);
        const std::string text = compressAndEncode(c.bytes);
        EXPECT_EQ(decoded(text), c.expected) << "base64, then one zlib stream, gives the bytes back";
    }
}

TEST(SeriesAnswer, TextForm) {
    // The zlib stream of no bytes at level 6: 78 9C 03 00 00 00 00 01.
    EXPECT_EQ(compressAndEncode({}), "eJwDAAAAAAE=");

    struct Case {
        Bytes bytes;
        const char* text;
    } padding[] = {
        {{0x78, 0x9C, 0x03}, "eJwD"},
        {{0x78, 0x9C, 0x03, 0x00}, "eJwDAA=="},
        {{0x78, 0x9C, 0x03, 0x00, 0x00}, "eJwDAAA="},
    };
    // Base64 turns three bytes into four characters: 3 bytes need no padding, 4 leave one byte
    // over and take two "=", 5 leave two over and take one.
    for (const Case& c : padding)
        EXPECT_EQ(encodeBase64String(c.bytes.data(), c.bytes.size()), c.text);

    // However long the series: one line of the alphabet.
    std::vector<std::uint16_t> rr;
    for (int i = 0; i < 200000; ++i)
        rr.push_back(static_cast<std::uint16_t>(600 + (i * 7919) % 900));
    // The values run from 600 to 1499, and the step of 7919 visits all 900 before repeating. The
    // largest product, 199999 x 7919, still fits in a 32-bit int.
    const std::string text = compressAndEncode(packRrSeries(rr));
    EXPECT_TRUE(onlyBase64Alphabet(text));
    // Full groups of four, padding included, also show that no line breaks were inserted.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(analysis::unpackUnsigned16(decoded(text)), rr);
    // Level 6 (zlib's default), as the stream's header says.
    const auto stream = analysis::decodeBase64(text);
    // This must stop the test on failure, since the next lines read the first two bytes.
    ASSERT_TRUE(stream && stream->size() > 2);
    EXPECT_EQ((*stream)[0], 0x78);
    EXPECT_EQ((*stream)[1], 0x9C);
}

TEST(SeriesAnswer, ElementMapCarriesTheSeriesOfItsWidth) {
    RrDataRecord record;
    record.startTime = 1394010422000;
    record.duration = 1800;
    *record.rr = {1000, 800};
    record.accSampling = 0.02;
    record.accGScale = 4;

    struct Case {
        const char* name;
        bool sixteen;
        std::size_t samples8;
        std::size_t samples16;
        std::vector<std::string> axisKeys;
    } cases[] = {
        {"no samples", false, 0, 0, {}},
        {"8-bit samples", false, 2, 0, {"acc8BitXData", "acc8BitYData", "acc8BitZData"}},
        {"16-bit samples", true, 0, 2, {"acc16BitXData", "acc16BitYData", "acc16BitZData"}},
        {"16-bit flag without 16-bit samples", true, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RrDataRecord r = record;
        r.accDataIs16bit = c.sixteen;
        // New vectors replace the old ones instead of being filled in place, because r is a copy
        // that shares its series with record, and changes would carry over into later cases.
        r.acc8 = std::make_shared<std::vector<AccData8bit>>(c.samples8, AccData8bit{-1, 0, 1});
        r.acc16 = std::make_shared<std::vector<AccData16bit>>(c.samples16, AccData16bit{-300, 0, 300});
        const pluginkit::VariantMap element = elementMap(r);
        // Six keys are present in every case; three more come only when the vector chosen by the
        // 16-bit flag has samples. With the flag set and only 8-bit samples there are none.
        EXPECT_EQ(element.size(), 6 + c.axisKeys.size());
        EXPECT_EQ(element.at("startTime"), variant("1394010422000"));
        EXPECT_EQ(element.at("duration"), variant("1800"));
        EXPECT_EQ(element.at("accDataIs16bit"), variant(c.sixteen ? "true" : "false"));
        EXPECT_EQ(element.at("accGScale"), variant(4));
        EXPECT_EQ(element.at("accSampling"), variant(0.02));
        EXPECT_EQ(analysis::unpackUnsigned16(decoded(element.at("ibiData").asText())),
                  (std::vector<std::uint16_t>{1000, 800}));
        for (const std::string& key : c.axisKeys) {
            const Bytes bytes = decoded(element.at(key).asText());
            const std::vector<int> values =
                c.sixteen ? analysis::unpackSigned16(bytes) : analysis::unpackSigned8(bytes);
            const int expected = key.find('X') != std::string::npos   ? -1
                                 : key.find('Y') != std::string::npos ? 0
                                                                      : 1;
            // The samples hold -1, 0, 1 or -300, 0, 300 for X, Y, Z, so mixed-up axes or widths
            // give different values.
            EXPECT_EQ(values, std::vector<int>(2, c.sixteen ? expected * 300 : expected)) << key;
        }
    }
}
