// The acceleration text of an HVX file read whole and read in pieces must give the same samples,
// whichever rows reader reads it whole. The first byte sets the piece length; each further byte is
// one character of the text.
#include "files/AccelerationTextParser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Sample = std::array<std::int32_t, 3>;

std::vector<Sample> samplesOf(const std::u16string& text, std::size_t pieceLength,
                              AccelerationTextParser::RowReading reading) {
    std::vector<Sample> samples;
    AccelerationTextParser parser(
        [&](const AccelerationTextParser::Sample* handedOut, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                samples.push_back({handedOut[i].x, handedOut[i].y, handedOut[i].z});
        },
        reading);
    parser.begin();
    for (std::size_t at = 0; at < text.size(); at += pieceLength)
        parser.feed(text.data() + at, std::min(pieceLength, text.size() - at));
    // Samples after the text's last ";" or line feed do not count.
    const std::size_t takenBack = parser.finish();
    if (takenBack > samples.size())
        std::abort();
    samples.resize(samples.size() - takenBack);
    return samples;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t pieceLength = std::size_t(data[0] % 16) + 1;
    const std::u16string text(data + 1, data + size);
    using RowReading = AccelerationTextParser::RowReading;
    const std::vector<Sample> inPieces = samplesOf(text, pieceLength, RowReading::Widest);
    if (inPieces != samplesOf(text, text.size() + 1, RowReading::Widest) ||
        inPieces != samplesOf(text, text.size() + 1, RowReading::Portable))
        std::abort();
    return 0;
}
