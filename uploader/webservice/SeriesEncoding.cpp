#include "webservice/SeriesEncoding.h"

#include "platform/os/MemoryAdvice.h"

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

// Buffers start on a huge page and hold whole huge pages.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Asks for huge pages behind the whole huge pages within the bytes, before their first touch: a
// day's series would otherwise fault in thousands of small pages. Only advice; where the system
// offers no huge pages nothing changes.
void preferHugePages(void* bytes, std::size_t length) {
    memoryadvice::advise(bytes, length, memoryadvice::Use::LargePages);
}

} // namespace

ByteBuffer packRrSeries(const std::vector<std::uint16_t>& rr) {
    ByteBuffer packed;
    packRrSeries(rr, packed);
    return packed;
}

void packRrSeries(const std::vector<std::uint16_t>& rr, ByteBuffer& out) {
    out.resize(rr.size() * 2);
    packRrSeries(rr, out.data());
}

void packRrSeries(const std::vector<std::uint16_t>& rr, std::uint8_t* out) {
    for (std::size_t i = 0; i < rr.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(rr[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(rr[i] & 0xFF);
    }
}

void SeriesEncoder::Buffer::Release::operator()(std::uint8_t* bytes) const {
    ::operator delete (bytes, std::align_val_t{kHugePage});
}

std::uint8_t* SeriesEncoder::Buffer::room(std::size_t length) {
    if (length > capacity) {
        const std::size_t size = (length + kHugePage - 1) / kHugePage * kHugePage;
        bytes.reset(static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{kHugePage})));
        capacity = size;
        preferHugePages(bytes.get(), size);
    }
    return bytes.get();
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
    std::uint8_t* stream = stream_.room(bound);
    const std::size_t written = libdeflate_zlib_compress(compressor_.get(), data, length, stream, bound);
    // Never with a buffer of the bound's size; a series that did not fit must not be sent cut short.
    if (written == 0)
        throw std::length_error("compressed series larger than its bound");
    return {stream, written};
}

std::string SeriesEncoder::encode(const ByteBuffer& packed) {
    return encodeText(packed.data(), packed.size());
}

std::uint8_t* SeriesEncoder::packingRoom(std::size_t length) {
    return packed_.room(length);
}

std::string SeriesEncoder::encodeText(const std::uint8_t* data, std::size_t length) {
    const auto stream = compress(data, length);
    const std::size_t size = (stream.size() + 2) / 3 * 4;
    std::string text;
    text.reserve(size);
    preferHugePages(text.data(), size);
    base64Encode(stream.data(), stream.size(), text);
    return text;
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
