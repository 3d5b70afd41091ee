#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads the x,y,z triples of an HVX Acceleration text as the text arrives, in pieces of any size.
// Pieces of the text are separated by ";", "," and line feeds; a separator at the very start or
// end gives no piece and two in a row give an empty one. Walking the pieces, three integers in a
// row (an optional "-" and digits, within 32 bits) make one sample; any other piece is skipped by
// itself. What follows the text's last ";" or line feed does not count, unless the text has none
// at all: "1,2,3;4,5,6" holds one sample, "1,2,3" one. The result does not depend on where the
// text was cut into pieces.
class AccelerationTextParser {
public:
    using SampleSink = std::function<void(std::int32_t x, std::int32_t y, std::int32_t z)>;

    explicit AccelerationTextParser(SampleSink sink) : sink_(std::move(sink)) {}

    // Starts a new text; what an unfinished earlier text held back is dropped.
    void begin();
    void feed(const char16_t* text, std::size_t length);
    // Ends the text. Returns how many of the samples handed to the sink last came after the
    // text's last ";" or line feed: they do not count and are the caller's to take back.
    std::size_t finish();

private:
    void endPiece();
    void acceptValue(std::int32_t value);

    SampleSink sink_;
    std::int32_t values_[3] = {};
    int valueCount_ = 0;
    bool textStarted_ = false;
    bool sawLineEnd_ = false;
    std::size_t samplesSinceLineEnd_ = 0;
    // The piece being read.
    std::size_t pieceLength_ = 0;
    bool pieceNegative_ = false;
    bool pieceValid_ = true;
    std::int64_t pieceMagnitude_ = 0;
};
