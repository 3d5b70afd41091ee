#include "files/AccelerationTextParser.h"

#include <limits>

namespace {

constexpr std::int64_t int32Overflow = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 2;

bool isSeparator(char16_t c) {
    return c == u';' || c == u',' || c == u'\n';
}

bool endsLine(char16_t c) {
    return c == u';' || c == u'\n';
}

} // namespace

void AccelerationTextParser::begin() {
    valueCount_ = 0;
    textStarted_ = false;
    sawLineEnd_ = false;
    samplesSinceLineEnd_ = 0;
    pieceLength_ = 0;
    pieceNegative_ = false;
    pieceValid_ = true;
    pieceMagnitude_ = 0;
}

void AccelerationTextParser::feed(const char16_t* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (isSeparator(c)) {
            // A separator that opens the text ends no piece.
            if (textStarted_)
                endPiece();
            textStarted_ = true;
            if (endsLine(c)) {
                sawLineEnd_ = true;
                samplesSinceLineEnd_ = 0;
            }
            continue;
        }
        textStarted_ = true;
        if (c >= u'0' && c <= u'9') {
            // Stop growing once past 32 bits; the piece is then not a value.
            if (pieceMagnitude_ < int32Overflow)
                pieceMagnitude_ = pieceMagnitude_ * 10 + (c - u'0');
        } else if (c == u'-' && pieceLength_ == 0) {
            pieceNegative_ = true;
        } else {
            pieceValid_ = false;
        }
        ++pieceLength_;
    }
}

std::size_t AccelerationTextParser::finish() {
    if (pieceLength_ > 0)
        endPiece();
    const std::size_t notCounted = sawLineEnd_ ? samplesSinceLineEnd_ : 0;
    begin();
    return notCounted;
}

void AccelerationTextParser::endPiece() {
    const std::size_t digits = pieceLength_ - (pieceNegative_ ? 1 : 0);
    const std::int64_t value = pieceNegative_ ? -pieceMagnitude_ : pieceMagnitude_;
    const bool isValue = pieceValid_ && digits > 0 && value >= std::numeric_limits<std::int32_t>::min() &&
                         value <= std::numeric_limits<std::int32_t>::max();
    if (isValue)
        acceptValue(std::int32_t(value));
    else
        valueCount_ = 0; // no triple can hold this piece: the walk goes on after it
    pieceLength_ = 0;
    pieceNegative_ = false;
    pieceValid_ = true;
    pieceMagnitude_ = 0;
}

void AccelerationTextParser::acceptValue(std::int32_t value) {
    values_[valueCount_++] = value;
    if (valueCount_ < 3)
        return;
    valueCount_ = 0;
    ++samplesSinceLineEnd_;
    sink_(values_[0], values_[1], values_[2]);
}
