#include "files/AccelerationTextParser.h"

#include "files/TextScan.h"

#include <limits>

namespace {

constexpr std::int64_t int32Overflow = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 2;

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// What a piece that is no value reads as.
constexpr std::int64_t noValue = std::numeric_limits<std::int64_t>::min();

// A piece of nine digits or more, leading zeros among them: one at a time, the magnitude held below
// the point where no 32-bit value is left.
[[gnu::noinline]] std::int64_t readLongPiece(bool negative, const char16_t* digits, const char16_t* to) {
    std::int64_t magnitude = 0;
    for (const char16_t* p = digits; p != to; ++p) {
        const unsigned digit = unsigned(*p) - u'0';
        if (digit > 9)
            return noValue;
        if (magnitude < int32Overflow)
            magnitude = magnitude * 10 + digit;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    return fitsInt32(signedValue) ? signedValue : noValue;
}

// The value of the piece from `from` up to the separator at `to` when it is an optional "-"
// followed by one or more digits within 32 bits, otherwise noValue. The text from `readable` on
// may be read.
std::int64_t readPiece(const char16_t* readable, const char16_t* from, const char16_t* to) {
    const bool negative = from != to && *from == u'-';
    const char16_t* const digits = from + (negative ? 1 : 0);
    const std::ptrdiff_t length = to - digits;
    if (length <= 0)
        return noValue;
    if (length > std::ptrdiff_t(textscan::maxDigitsValued))
        return readLongPiece(negative, digits, to);
    // The digits read as they end at the separator, unless that would read before the text.
    std::uint32_t magnitude;
    const bool isNumber = to - readable >= std::ptrdiff_t(textscan::maxDigitsValued)
                              ? textscan::digitsEndingAt(to, unsigned(length), magnitude)
                              : textscan::digitsOfLength(digits, unsigned(length), magnitude);
    if (!isNumber)
        return noValue;
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

} // namespace

void AccelerationTextParser::begin() {
    piece_ = Piece();
    row_ = Row();
    textStarted_ = false;
    heldCount_ = 0;
}

// The third value of a row makes a sample.
inline void AccelerationTextParser::accept(Row& row, std::int32_t value, std::size_t& held) {
    if (row.valueCount < 2) {
        row.older = row.newer;
        row.newer = value;
        ++row.valueCount;
        return;
    }
    row.valueCount = 0;
    held_[held++] = {row.older, row.newer, value};
    ++row.samplesSinceLineEnd;
    if (held == held_.size()) {
        heldCount_ = held;
        flush();
        held = 0;
    }
}

inline void AccelerationTextParser::endSeparator(Row& row, char16_t separator) {
    if (separator != u',') {
        row.sawLineEnd = true;
        row.samplesSinceLineEnd = 0;
    }
}

// The hot loop of an HVX import: the separators of sixty-four characters found at once and the
// pieces between them read whole; a piece that a block loop cannot finish (one begun in an earlier
// piece of text, or near the end of this one) a character at a time.
void AccelerationTextParser::feed(const char16_t* text, std::size_t length) {
    const char16_t* const end = text + length;
    while (text != end) {
        if (piece_.length == 0) {
            text = readBlocks(text, end);
            if (text == end)
                break;
        }
        readCharacter(*text++);
    }
}

// Reads every piece that ends in a run of blocksAtOnce blocks of blockSize characters, as long as
// the text holds the run and what a piece's digits may read past it; returns where the first
// unread piece starts. The state lives in locals meanwhile.
const char16_t* AccelerationTextParser::readBlocks(const char16_t* at, const char16_t* end) {
    constexpr std::ptrdiff_t blockSize = textscan::blockSize;
    constexpr std::ptrdiff_t blocksAtOnce = 4;
    constexpr std::ptrdiff_t readsPast = 1 + textscan::maxDigitsValued + 1;
    Row row = row_;
    std::size_t held = heldCount_;
    bool started = textStarted_;
    const char16_t* piece = at;
    for (const char16_t* block = at; end - block >= blocksAtOnce * blockSize + readsPast;
         block += blocksAtOnce * blockSize) {
        // The separators of several blocks in one mask: the loop over them ends less often, and
        // its end, which varies with the text, is guessed wrong less often.
        std::uint64_t mask = 0;
        for (std::ptrdiff_t k = 0; k < blocksAtOnce; ++k)
            mask |= std::uint64_t(textscan::separators(block + k * blockSize)) << (k * blockSize);
        for (; mask != 0; mask &= mask - 1) {
            const char16_t* const separator = block + textscan::lowestSetBit(mask);
            if (separator == piece) {
                // An empty piece (";" and a line feed in a row); a separator that opens the text
                // ends no piece.
                if (started)
                    row.valueCount = 0;
            } else if (const std::int64_t value = readPiece(at, piece, separator); value != noValue) {
                accept(row, std::int32_t(value), held);
            } else {
                row.valueCount = 0; // no triple can hold this piece: the walk goes on after it
            }
            started = true;
            endSeparator(row, *separator);
            piece = separator + 1;
        }
    }
    row_ = row;
    heldCount_ = held;
    textStarted_ = started;
    return piece;
}

void AccelerationTextParser::readCharacter(char16_t c) {
    const unsigned digit = unsigned(c) - u'0';
    if (digit <= 9) {
        // Stop growing once past 32 bits; the piece is then not a value.
        if (piece_.magnitude < int32Overflow)
            piece_.magnitude = piece_.magnitude * 10 + digit;
    } else if (textscan::isSeparator(c)) {
        if (textStarted_)
            endPiece();
        textStarted_ = true;
        endSeparator(row_, c);
        return;
    } else if (c == u'-' && piece_.length == 0) {
        piece_.negative = true;
    } else {
        piece_.valid = false;
    }
    ++piece_.length;
    textStarted_ = true;
}

std::size_t AccelerationTextParser::finish() {
    if (piece_.length > 0)
        endPiece();
    flush();
    const std::size_t notCounted = row_.sawLineEnd ? row_.samplesSinceLineEnd : 0;
    begin();
    return notCounted;
}

void AccelerationTextParser::endPiece() {
    const std::size_t digits = piece_.length - (piece_.negative ? 1 : 0);
    const std::int64_t value = piece_.negative ? -piece_.magnitude : piece_.magnitude;
    const bool isValue = piece_.valid && digits > 0 && fitsInt32(value);
    piece_ = Piece();
    if (isValue)
        accept(row_, value, heldCount_);
    else
        row_.valueCount = 0;
}

void AccelerationTextParser::flush() {
    if (heldCount_ > 0)
        sink_(held_.data(), heldCount_);
    heldCount_ = 0;
}
