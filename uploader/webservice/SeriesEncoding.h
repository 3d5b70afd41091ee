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
// The same into out, which has room for 2 bytes per interval.
void packRrSeries(const std::vector<std::uint16_t>& rr, std::uint8_t* out);

struct libdeflate_compressor;

// Packs, compresses and encodes the series of one upload. Its compressor, packing buffer and stream
// buffer serve one series after another, and the text of each series is allocated once at its
// final size: a day's series are megabytes each, and first touches of fresh memory can cost as much
// as compressing them. Large buffers ask the system for huge pages where it offers them. Throws
// when compression fails (std::bad_alloc when memory runs out), so no corrupt series is sent.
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
    // The text of length packed bytes that pack writes into the encoder's own packing buffer.
    template <class Pack> std::string encode(std::size_t length, Pack&& pack) {
        std::uint8_t* room = packingRoom(length);
        pack(room);
        return encodeText(room, length);
    }

private:
    // Memory never zeroed: only what is written is touched.
    struct Buffer {
        struct Release {
            void operator()(std::uint8_t* bytes) const;
        };
        std::unique_ptr<std::uint8_t[], Release> bytes;
        std::size_t capacity = 0;
        std::uint8_t* room(std::size_t length);
    };
    std::uint8_t* packingRoom(std::size_t length);
    std::string encodeText(const std::uint8_t* data, std::size_t length);

    struct CompressorDeleter {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
    Buffer packed_;
    Buffer stream_;
};

// One zlib stream of the bytes (a SeriesEncoder for a single series).
ByteBuffer compressBuffer(const std::uint8_t* data, std::size_t length);

// Appends the base64 text of the bytes to out.
void base64Encode(const std::uint8_t* data, std::size_t length, std::string& out);
std::string encodeBase64String(const std::uint8_t* data, std::size_t length);

// The series text of the bytes (a SeriesEncoder for a single series).
std::string encodeSeries(const ByteBuffer& packed);
