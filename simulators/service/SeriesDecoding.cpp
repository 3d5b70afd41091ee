/*
 * Turns the text form of a measurement series back into numbers. decodeSeries chains the two
 * stages, base64 text to compressed bytes and those to the inflated bytes; the unpack functions
 * then read that result as big-endian 16-bit or single-byte samples. A failure in either stage
 * comes back as nullopt, without partial bytes. The functions share no state, so several
 * connection threads can run them at once.
 */
#include "simulators/service/SeriesDecoding.h"

#include <zlib.h>

namespace analysis {
namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // '=' ends up here too, so padding anywhere but at the end of the last group makes decoding
    // fail.
    return -1;
}

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padded places count as zero bits and shorten the output. In "TQ==" padding is 2: T is 19
        // and Q is 16, the group becomes 0x4D0000, and the single byte 0x4D is kept.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            const int value = k >= 4 - padding ? 0 : base64Value(text[i + k]);
            if (value < 0)
                return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> inflateStream(const std::vector<std::uint8_t>& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // Input that runs out before the stream's end mark fails as well, which includes an empty
    // input.
    const bool complete = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete)
        return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeSeries(const std::string& text) {
    const auto compressed = decodeBase64(text);
    if (!compressed)
        return std::nullopt;
    return inflateStream(*compressed);
}

std::vector<std::uint16_t> unpackUnsigned16(const std::vector<std::uint8_t>& packed) {
    std::vector<std::uint16_t> values(packed.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>((packed[2 * i] << 8) | packed[2 * i + 1]);
    return values;
}

std::vector<int> unpackSigned16(const std::vector<std::uint8_t>& packed) {
    std::vector<int> values(packed.size() / 2);
    // The cast to 16 bits restores the sign before widening to int: 0xFF 0x38 is 65336 unsigned
    // and becomes -200.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>((packed[2 * i] << 8) | packed[2 * i + 1]);
    return values;
}

std::vector<int> unpackSigned8(const std::vector<std::uint8_t>& packed) {
    return std::vector<int>(reinterpret_cast<const std::int8_t*>(packed.data()),
                            reinterpret_cast<const std::int8_t*>(packed.data()) + packed.size());
}

} // namespace analysis
