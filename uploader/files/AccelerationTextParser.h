#pragma once

#include <array>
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
    struct Sample {
        std::int32_t x;
        std::int32_t y;
        std::int32_t z;
    };
    // Receives the samples in text order, up to maxSamplesHandedOut at a time.
    using SampleSink = std::function<void(const Sample* samples, std::size_t count)>;
    static constexpr std::size_t maxSamplesHandedOut = 1024;

    // Whether rows may be read by the widest reader this processor has, or by the portable one
    // alone; both give the same samples.
    enum class RowReading { Widest, Portable };

    explicit AccelerationTextParser(SampleSink sink, RowReading reading = RowReading::Widest);

    // Starts a new text; what an unfinished earlier text held back is dropped.
    void begin();
    void feed(const char16_t* text, std::size_t length);
    // Ends the text and hands out the samples still held. Returns how many of the samples handed
    // out last came after the text's last ";" or line feed: they do not count and are the
    // caller's to take back.
    std::size_t finish();

    // Whether rows are read by the wide reader (RegularRows) here.
    bool readsWideRows() const { return wideRows_; }

private:
    // The piece being read a character at a time.
    struct Piece {
        std::int64_t magnitude = 0;
        std::size_t length = 0;
        bool negative = false;
        bool valid = true;
    };
    // The triple being gathered, and the samples made since the text's last ";" or line feed.
    struct Row {
        int valueCount = 0;
        // The row's values so far, the last one newer: two named values stay in registers where
        // an array indexed by the count would not.
        std::int32_t older = 0;
        std::int32_t newer = 0;
        std::size_t samplesSinceLineEnd = 0;
        bool sawLineEnd = false;
    };

    const char16_t* readBlocks(const char16_t* at, const char16_t* end);
    void readCharacter(char16_t c);
    void endPiece();
    void accept(Row& row, std::int32_t value, std::size_t& held);
    void store(Row& row, const Sample& sample, std::size_t& held);
    void flushWhenFull(std::size_t& held);
    static void endSeparator(Row& row, char16_t separator);
    void flush();

    SampleSink sink_;
    Piece piece_;
    Row row_;
    bool textStarted_ = false;
    bool wideRows_ = false;
    std::array<Sample, maxSamplesHandedOut> held_{};
    std::size_t heldCount_ = 0;
};
