/*
 * Turns one record into the map the page receives: each series is laid out as bytes, compressed in
 * one zlib call and written as base64 text. elementMap fills the plain entries and the RR series,
 * then sends the samples of the width named by accDataIs16bit through putAxes, which runs
 * axisBytes and compressAndEncode for each axis. Nothing is kept between calls, and a compression
 * failure leaves as an exception, so no half-filled map is returned.
 */
#include "Plugin/SeriesAnswer.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <zlib.h>

namespace plugin {
namespace {

template <class Sample> auto axisValue(const Sample& sample, Axis axis) {
    switch (axis) {
    case Axis::X:
        return sample.x;
    case Axis::Y:
        return sample.y;
    case Axis::Z:
        break;
    }
    return sample.z;
}

constexpr Axis kAxes[] = {Axis::X, Axis::Y, Axis::Z};

template <class Sample>
void putAxes(pluginkit::VariantMap& element, const std::vector<Sample>& samples, const char* const keys[3]) {
    for (int i = 0; i < 3; ++i)
        element[keys[i]] = compressAndEncode(axisBytes(samples, kAxes[i]));
}

} // namespace

std::string compressAndEncode(const ByteBuffer& bytes) {
    // zlib's default level, one call into a buffer of the bound's size: the page gets the same
    // stream as from zlib's compress.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    // The non-throwing new gives null when memory is short, so that case raises the same error as
    // a failed compress2.
    const std::unique_ptr<Bytef[]> stream(new (std::nothrow) Bytef[length]);
    if (!stream || compress2(stream.get(), &length, bytes.data(), static_cast<uLong>(bytes.size()),
                             Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("Compression failed");
    // compress2 has replaced the bound in length with the stream's real size, so only the bytes it
    // wrote are encoded.
    return encodeBase64String(stream.get(), length);
}

ByteBuffer axisBytes(const std::vector<AccData16bit>& samples, Axis axis) {
    // A signed value travels as its two's-complement 16-bit word, which the shared packer lays out.
    std::vector<std::uint16_t> words;
    words.reserve(samples.size());
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and travels as the bytes FF FE.
    for (const AccData16bit& sample : samples)
        words.push_back(static_cast<std::uint16_t>(axisValue(sample, axis)));
    return packRrSeries(words);
}

ByteBuffer axisBytes(const std::vector<AccData8bit>& samples, Axis axis) {
    ByteBuffer bytes;
    bytes.reserve(samples.size());
    for (const AccData8bit& sample : samples)
        bytes.push_back(static_cast<std::uint8_t>(axisValue(sample, axis)));
    return bytes;
}

pluginkit::VariantMap elementMap(const RrDataRecord& record) {
    static constexpr const char* keys16[3] = {"acc16BitXData", "acc16BitYData", "acc16BitZData"};
    static constexpr const char* keys8[3] = {"acc8BitXData", "acc8BitYData", "acc8BitZData"};
    pluginkit::VariantMap element{
        {"startTime", std::to_string(record.startTime)},
        {"duration", std::to_string(record.duration)},
        {"accDataIs16bit", record.accDataIs16bit ? "true" : "false"},
        {"accGScale", record.accGScale},
        {"accSampling", record.accSampling},
        {"ibiData", compressAndEncode(packRrSeries(*record.rr))},
    };
    // A record without samples gets no axis keys at all, not three encoded empty series. The
    // pointer for the other width is not read.
    if (record.accDataIs16bit && !record.acc16->empty())
        putAxes(element, *record.acc16, keys16);
    else if (!record.accDataIs16bit && !record.acc8->empty())
        putAxes(element, *record.acc8, keys8);
    return element;
}

} // namespace plugin
