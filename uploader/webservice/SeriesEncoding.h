#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The wire form of one measurement series: packed big-endian samples, one zlib stream at the
// default level, standard base64 with padding and no line breaks.

using ByteBuffer = std::vector<std::uint8_t>;

// Every RR interval as two bytes, most significant first.
ByteBuffer packRrSeries(const std::vector<std::uint16_t>& rr);

// One zlib stream of the bytes, made by compress() into a compressBound() buffer. Throws
// std::bad_alloc when zlib fails (it can only run out of memory), so no corrupt series is sent.
ByteBuffer compressBuffer(const std::uint8_t* data, std::size_t length);

// Appends the base64 text of the bytes to out.
void base64Encode(const std::uint8_t* data, std::size_t length, std::string& out);
std::string encodeBase64String(const std::uint8_t* data, std::size_t length);

// compressBuffer, then encodeBase64String.
std::string encodeSeries(const ByteBuffer& packed);
