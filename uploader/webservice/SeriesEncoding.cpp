#include "webservice/SeriesEncoding.h"

#include <libdeflate.h>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// zlib's default level, which the stream's header names (78 9C); libdeflate reaches it in well
// under half of zlib's time on measurement series.
constexpr int kCompressionLevel = 6;

// No bytes: the eight-byte stream zlib writes (libdeflate would spend an empty stored block).
constexpr std::uint8_t kEmptyStream[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

} // namespace

ByteBuffer packRrSeries(const std::vector<std::uint16_t>& rr) {
    ByteBuffer packed;
    packRrSeries(rr, packed);
    return packed;
}

void packRrSeries(const std::vector<std::uint16_t>& rr, ByteBuffer& out) {
    out.resize(rr.size() * 2);
    for (std::size_t i = 0; i < rr.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(rr[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(rr[i] & 0xFF);
    }
}

void SeriesEncoder::CompressorDeleter::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

SeriesEncoder::SeriesEncoder() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {
    if (!compressor_)
        throw std::bad_alloc();
}

SeriesEncoder::~SeriesEncoder() = default;

std::span<const std::uint8_t> SeriesEncoder::compress(const std::uint8_t* data, std::size_t length) {
    if (length == 0)
        return kEmptyStream;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), length);
    if (bound > capacity_) {
        stream_ = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        capacity_ = bound;
    }
    const std::size_t written =
        libdeflate_zlib_compress(compressor_.get(), data, length, stream_.get(), bound);
    // Never with a buffer of the bound's size; a series that did not fit must not be sent cut short.
    if (written == 0)
        throw std::length_error("compressed series larger than its bound");
    return {stream_.get(), written};
}

std::string SeriesEncoder::encode(const ByteBuffer& packed) {
    const auto stream = compress(packed.data(), packed.size());
    return encodeBase64String(stream.data(), stream.size());
}

ByteBuffer compressBuffer(const std::uint8_t* data, std::size_t length) {
    SeriesEncoder encoder;
    const auto stream = encoder.compress(data, length);
    return ByteBuffer(stream.begin(), stream.end());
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
    return SeriesEncoder().encode(packed);
}
