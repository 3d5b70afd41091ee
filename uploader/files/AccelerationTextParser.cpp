#include "files/AccelerationTextParser.h"

#include "files/RegularRows.h"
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

AccelerationTextParser::AccelerationTextParser(SampleSink sink, RowReading reading)
    : sink_(std::move(sink)), wideRows_(reading == RowReading::Widest && regularrows::available()) {}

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
    store(row, {row.older, row.newer, value}, held);
}

inline void AccelerationTextParser::store(Row& row, const Sample& sample, std::size_t& held) {
    held_[held++] = sample;
    ++row.samplesSinceLineEnd;
    flushWhenFull(held);
}

// Hands the held samples out once they fill the room; `held` counts them meanwhile.
inline void AccelerationTextParser::flushWhenFull(std::size_t& held) {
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

// The hot loop of an HVX import: rows and pieces read whole from windows of sixty-four characters;
// a piece that the window loop cannot finish (one begun in an earlier piece of text, or near the
// end of this one) a character at a time.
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

namespace {

constexpr std::ptrdiff_t windowSize = 64;
constexpr std::uint64_t lastBit = std::uint64_t(1) << (windowSize - 1);

// What 64 characters are, bit i for the character at i.
struct Window {
    std::uint64_t separators = 0;
    std::uint64_t lineEnds = 0;
    std::uint64_t minus = 0;
    // Characters a row read whole may not hold: any but digits, separators and "-", and a "-"
    // that does not open a piece. A "-" without digits after it makes a value of no digits.
    std::uint64_t trouble = 0;
};

// Whether the character before a window is a separator.
struct WindowCarry {
    std::uint64_t separator = 1;
};

Window readWindow(const char16_t* text, WindowCarry& carry) {
    std::uint64_t digits = 0;
    Window window;
    for (std::ptrdiff_t k = 0; k < windowSize / std::ptrdiff_t(textscan::blockSize); ++k) {
        const textscan::Kinds kinds = textscan::kinds(text + k * textscan::blockSize);
        const unsigned shift = unsigned(k) * textscan::blockSize;
        window.separators |= std::uint64_t(kinds.separators) << shift;
        window.lineEnds |= std::uint64_t(kinds.lineEnds) << shift;
        window.minus |= std::uint64_t(kinds.minus) << shift;
        digits |= std::uint64_t(kinds.digits) << shift;
    }
    const std::uint64_t afterSeparator = (window.separators << 1) | carry.separator;
    window.trouble = ~(digits | window.separators | window.minus) | (window.minus & ~afterSeparator);
    carry.separator = window.separators >> (windowSize - 1);
    return window;
}

// The window `offset` characters into the first of two windows side by side.
inline Window windowFrom(const Window& low, const Window& high, unsigned offset) {
    using textscan::bitsFrom;
    return {bitsFrom(low.separators, high.separators, offset), bitsFrom(low.lineEnds, high.lineEnds, offset),
            bitsFrom(low.minus, high.minus, offset), bitsFrom(low.trouble, high.trouble, offset)};
}

// The index of the lowest bit set in `mask`, or of the window's last bit when that is lower or
// the mask is empty.
inline unsigned lowestSetBitOrLast(std::uint64_t mask) {
    return textscan::lowestSetBit(mask | lastBit);
}

// Reads at once the rows at the start of a window of text that a walk piece by piece would take
// as whole samples: separators, then three values each ended by one separator, each value an
// optional "-" and 1 to maxDigitsValued digits, nothing else, the row ending before the window's
// last character. Each row goes to take(values, lineEndBefore, lineEndAfter): whether a ";" or line
// feed comes before the third value, and whether one follows it before the next row. Returns how
// many characters were read; none when the first row is not such a row.
template <typename Take>
inline std::ptrdiff_t readRows(const char16_t* text, const Window& window, Take&& take) {
    const std::uint64_t pieceStarts = ~window.separators;
    // No row reaches the first trouble.
    const unsigned limit = lowestSetBitOrLast(window.trouble);
    unsigned start = lowestSetBitOrLast(pieceStarts);
    std::uint64_t lineEndsBefore = window.lineEnds & ((std::uint64_t(1) << start) - 1);
    std::ptrdiff_t read = 0;
    for (;;) {
        const std::uint64_t first = window.separators & (~std::uint64_t(0) << start);
        const std::uint64_t second = first & (first - 1);
        const std::uint64_t third = second & (second - 1);
        if (third == 0)
            break;
        const unsigned end1 = textscan::lowestSetBit(first);
        const unsigned end2 = textscan::lowestSetBit(second);
        const unsigned end3 = textscan::lowestSetBit(third);
        if (end3 >= limit)
            break;
        const bool negative[3] = {((window.minus >> start) & 1) != 0, ((window.minus >> (end1 + 1)) & 1) != 0,
                                  ((window.minus >> (end2 + 1)) & 1) != 0};
        const unsigned lengths[3] = {end1 - start - negative[0], end2 - end1 - 1 - negative[1],
                                     end3 - end2 - 1 - negative[2]};
        // An empty value wraps below zero.
        if (((lengths[0] - 1) | (lengths[1] - 1) | (lengths[2] - 1)) >= textscan::maxDigitsValued)
            break;
        const char16_t* const ends[3] = {text + end1, text + end2, text + end3};
        std::int32_t values[3];
        textscan::threeValues(ends, lengths, negative, values);
        const unsigned next = lowestSetBitOrLast(pieceStarts & (~std::uint64_t(1) << end3));
        lineEndsBefore |= window.lineEnds & (std::uint64_t(1) << end1 | std::uint64_t(1) << end2);
        take(values, lineEndsBefore != 0,
             (window.lineEnds & ((std::uint64_t(1) << next) - (std::uint64_t(1) << end3))) != 0);
        lineEndsBefore = 0;
        start = next;
        read = next;
    }
    return read;
}

} // namespace

// Reads every piece that starts in a run of whole windows of the text, with room past them for
// what a piece's digits may read; returns where the first unread piece starts. Rows of three values
// are read whole where they can be, any other piece by itself. The state lives in locals meanwhile.
const char16_t* AccelerationTextParser::readBlocks(const char16_t* at, const char16_t* end) {
    constexpr std::ptrdiff_t readsPast = 1 + textscan::maxDigitsValued + 1;
    constexpr std::ptrdiff_t needed = 2 * windowSize + readsPast;
    if (end - at < needed)
        return at;
    Row row = row_;
    std::size_t held = heldCount_;
    bool started = textStarted_;
    const char16_t* piece = at;
    const char16_t* base = at;
    WindowCarry carry;
    Window low = readWindow(base, carry);
    Window high = readWindow(base + windowSize, carry);
    // Where the wide reader is tried next: not again within a window of where it read nothing.
    const char16_t* wideFrom = wideRows_ ? piece : end;
    for (;;) {
        if (row.valueCount == 0 && piece >= wideFrom) {
            const regularrows::Run run =
                regularrows::read(piece, std::size_t(end - piece),
                                  reinterpret_cast<std::int32_t*>(held_.data() + held), held_.size() - held);
            if (run.characters == 0) {
                wideFrom = piece + windowSize;
            } else {
                held += run.rows;
                row.samplesSinceLineEnd =
                    run.lineEnd ? run.rowsAfterLineEnd : row.samplesSinceLineEnd + run.rows;
                row.sawLineEnd = row.sawLineEnd || run.lineEnd;
                started = true;
                piece += run.characters;
                flushWhenFull(held);
                if (piece - base >= windowSize) {
                    // The wide reader stops after a separator: the windows start over there.
                    base = piece;
                    if (end - base < needed)
                        break;
                    carry = WindowCarry();
                    low = readWindow(base, carry);
                    high = readWindow(base + windowSize, carry);
                }
                continue;
            }
        }
        if (piece - base >= windowSize) {
            base += windowSize;
            if (end - base < needed)
                break;
            low = high;
            high = readWindow(base + windowSize, carry);
            continue;
        }
        const Window window = windowFrom(low, high, unsigned(piece - base));
        // Rows read whole read the digits before each separator: not before the text.
        if (row.valueCount == 0 && piece - at >= std::ptrdiff_t(textscan::maxDigitsValued)) {
            const std::ptrdiff_t read = readRows(
                piece, window, [&](const std::int32_t* values, bool lineEndBefore, bool lineEndAfter) {
                    if (lineEndBefore)
                        endSeparator(row, u';');
                    store(row, {values[0], values[1], values[2]}, held);
                    if (lineEndAfter)
                        endSeparator(row, u';');
                });
            if (read > 0) {
                piece += read;
                started = true;
                continue;
            }
        }
        if (window.separators == 0)
            break; // a piece longer than a window: read a character at a time
        const char16_t* const separator = piece + textscan::lowestSetBit(window.separators);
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
