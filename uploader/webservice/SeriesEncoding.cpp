#include "webservice/SeriesEncoding.h"

#include <new>
#include <zlib.h>

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

ByteBuffer packRrSeries(const std::vector<std::uint16_t>& rr) {
    ByteBuffer packed(rr.size() * 2);
    for (std::size_t i = 0; i < rr.size(); ++i) {
        packed[2 * i] = static_cast<std::uint8_t>(rr[i] >> 8);
        packed[2 * i + 1] = static_cast<std::uint8_t>(rr[i] & 0xFF);
    }
    return packed;
}

ByteBuffer compressBuffer(const std::uint8_t* data, std::size_t length) {
    uLongf compressedLength = compressBound(static_cast<uLong>(length));
    ByteBuffer compressed(compressedLength);
    if (compress(compressed.data(), &compressedLength, data, static_cast<uLong>(length)) != Z_OK)
        throw std::bad_alloc();
    compressed.resize(compressedLength);
    return compressed;
}

void base64Encode(const std::uint8_t* data, std::size_t length, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + (length + 2) / 3 * 4);
    char* text = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        *text++ = kBase64Alphabet[(group >> 18) & 0x3F];
        *text++ = kBase64Alphabet[(group >> 12) & 0x3F];
        *text++ = kBase64Alphabet[(group >> 6) & 0x3F];
        *text++ = kBase64Alphabet[group & 0x3F];
    }
    const std::size_t rest = length - i;
    if (rest == 0)
        return;
    // A last group of one or two bytes is filled with zero bits and padded with "=" or "==".
    std::uint32_t group = data[i] << 16;
    if (rest == 2)
        group |= data[i + 1] << 8;
    *text++ = kBase64Alphabet[(group >> 18) & 0x3F];
    *text++ = kBase64Alphabet[(group >> 12) & 0x3F];
    *text++ = rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    *text = '=';
}

std::string encodeBase64String(const std::uint8_t* data, std::size_t length) {
    std::string text;
    base64Encode(data, length, text);
    return text;
}

std::string encodeSeries(const ByteBuffer& packed) {
    const ByteBuffer compressed = compressBuffer(packed.data(), packed.size());
    return encodeBase64String(compressed.data(), compressed.size());
}
