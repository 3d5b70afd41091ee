#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The wire form of one measurement series: packed big-endian samples, one standard zlib stream at
// zlib's default level 6 (made by libdeflate, about three times faster than zlib's compress; any
// zlib inflater reads it), standard base64 with padding and no line breaks.

using ByteBuffer = std::vector<std::uint8_t>;

// Every RR interval as two bytes, most significant first.
ByteBuffer packRrSeries(const std::vector<std::uint16_t>& rr);
// The same into out, whose memory is reused when it is large enough.
void packRrSeries(const std::vector<std::uint16_t>& rr, ByteBuffer& out);

struct libdeflate_compressor;

// Compresses and encodes the series of one upload. Its compressor and stream buffer serve one
// series after another: a day's series are megabytes each, and fresh memory for each costs about
// as much as compressing them. Throws when compression fails (std::bad_alloc when memory runs
// out), so no corrupt series is sent.
class SeriesEncoder {
public:
    SeriesEncoder();
    ~SeriesEncoder();
    SeriesEncoder(const SeriesEncoder&) = delete;
    SeriesEncoder& operator=(const SeriesEncoder&) = delete;

    // One zlib stream of the bytes; valid until the next call.
    std::span<const std::uint8_t> compress(const std::uint8_t* data, std::size_t length);
    // compress, then the base64 text of the stream.
    std::string encode(const ByteBuffer& packed);

private:
    struct CompressorDeleter {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
    std::unique_ptr<std::uint8_t[]> stream_; // never zeroed: only what a stream fills is touched
    std::size_t capacity_ = 0;
};

// One zlib stream of the bytes (a SeriesEncoder for a single series).
ByteBuffer compressBuffer(const std::uint8_t* data, std::size_t length);

// Appends the base64 text of the bytes to out.
void base64Encode(const std::uint8_t* data, std::size_t length, std::string& out);
std::string encodeBase64String(const std::uint8_t* data, std::size_t length);

// The series text of the bytes (a SeriesEncoder for a single series).
std::string encodeSeries(const ByteBuffer& packed);
