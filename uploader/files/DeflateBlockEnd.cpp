/*
 * Works out how many padding bits end a deflate stream that is one final block with dynamic
 * Huffman codes, without decoding the block's data. The header is read just far enough to rebuild
 * the literal/length code lengths, and these give the end-of-block code. Since that code comes
 * last, the zero bits at the end of the stream, less the code's own low zeros, are the padding.
 * Where this cannot be told, the result is empty.
 */
#include "files/DeflateBlockEnd.h"

#include <array>
#include <bit>
#include <vector>

namespace {

constexpr int maxCodeLength = 15;
constexpr int endOfBlock = 256;
constexpr int dynamicCodes = 2;

// Reads bits from the lowest bit of each byte up, as deflate packs them.
class BitReader {
public:
    BitReader(const unsigned char* data, std::size_t size) : data_(data), bits_(size * 8) {}

    // The first bit read becomes the lowest: 1, 1, 0 gives 3. Past the end it returns 0 and sets
    // failed_, which stays set, so callers may check once after several reads.
    unsigned take(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bits_) {
                failed_ = true;
                return 0;
            }
            value |= unsigned((data_[position_ >> 3] >> (position_ & 7)) & 1u) << i;
            ++position_;
        }
        return value;
    }
    bool failed() const { return failed_; }

private:
    const unsigned char* data_;
    std::size_t bits_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// A canonical Huffman code from its code lengths, decoded a bit at a time.
class CanonicalCode {
public:
    explicit CanonicalCode(const std::vector<int>& lengths) {
        for (const int length : lengths)
            ++counts_[std::size_t(length)];
        counts_[0] = 0;
        // One slot more than there are lengths, because the loop below also writes the offset
        // after the longest one.
        std::array<int, maxCodeLength + 2> offsets{};
        for (int length = 1; length <= maxCodeLength; ++length)
            offsets[std::size_t(length + 1)] = offsets[std::size_t(length)] + counts_[std::size_t(length)];
        symbols_.resize(lengths.size());
        // Sorts the symbols by code length and, within a length, by number: lengths 2, 1, 2 give
        // the order 1, 0, 2.
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] > 0)
                symbols_[std::size_t(offsets[std::size_t(lengths[symbol])]++)] = int(symbol);
        }
    }

    // The next symbol, or -1 for a code that is not in the table.
    int decode(BitReader& in) const {
        // first is the lowest code of the current length and index the place of its symbol. With
        // lengths 2, 1, 2 and the bits 1, 1, the first bit matches nothing; then code is 3, first
        // 2 and index 1, so symbols_[2] gives symbol 2.
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= maxCodeLength; ++length) {
            code |= int(in.take(1));
            const int count = counts_[std::size_t(length)];
            if (code - count < first)
                return symbols_[std::size_t(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    std::array<int, maxCodeLength + 1> counts_{};
    std::vector<int> symbols_;
};

// The literal/length code lengths of a dynamic block's header; empty when the header is damaged.
std::vector<int> literalLengths(BitReader& in) {
    static constexpr std::array<int, 19> order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int literals = int(in.take(5)) + 257;
    const int distances = int(in.take(5)) + 1;
    const int lengthCodes = int(in.take(4)) + 4;
    std::vector<int> codeLengths(order.size(), 0);
    for (int i = 0; i < lengthCodes; ++i)
        codeLengths[std::size_t(order[std::size_t(i)])] = int(in.take(3));
    const CanonicalCode lengthCode(codeLengths);

    std::vector<int> lengths;
    // Both alphabets are read as one run, because a repeat may cross from the literal lengths into
    // the distance lengths. The distance part is cut off at the end.
    const std::size_t total = std::size_t(literals + distances);
    while (lengths.size() < total && !in.failed()) {
        const int symbol = lengthCode.decode(in);
        if (symbol < 0)
            return {};
        if (symbol < 16) {
            lengths.push_back(symbol);
            continue;
        }
        int repeated = 0;
        std::size_t times = 0;
        // 16 repeats the previous length 3 to 6 times, 17 stands for 3 to 10 zeros and 18 for 11
        // to 138.
        if (symbol == 16) {
            if (lengths.empty())
                return {};
            repeated = lengths.back();
            times = 3 + in.take(2);
        } else {
            times = symbol == 17 ? 3 + in.take(3) : 11 + in.take(7);
        }
        if (lengths.size() + times > total)
            return {};
        lengths.insert(lengths.end(), times, repeated);
    }
    // Bits missing at the end read as zeros and may still decode to symbols, so a full list alone
    // does not prove the header whole.
    if (in.failed())
        return {};
    lengths.resize(std::size_t(literals));
    return lengths;
}

// The end-of-block code's value; its bits go out from the highest one down.
std::optional<unsigned> endOfBlockCode(const std::vector<int>& lengths) {
    // Also catches the empty list that literalLengths returns for a damaged header.
    if (lengths.size() <= std::size_t(endOfBlock) || lengths[endOfBlock] == 0)
        return std::nullopt;
    std::array<unsigned, maxCodeLength + 1> counts{};
    for (const int length : lengths)
        ++counts[std::size_t(length)];
    counts[0] = 0;
    std::array<unsigned, maxCodeLength + 1> next{};
    unsigned code = 0;
    for (int length = 1; length <= maxCodeLength; ++length) {
        // The first code of each length follows from the number of shorter codes.
        code = (code + counts[std::size_t(length - 1)]) << 1;
        next[std::size_t(length)] = code;
    }
    // Codes of one length rise with the symbol number, so each lower symbol of the same length
    // moves the end code up by one: from a first code of 12, two such symbols make it 14.
    for (int symbol = 0; symbol < endOfBlock; ++symbol) {
        if (lengths[std::size_t(symbol)] > 0)
            ++next[std::size_t(lengths[std::size_t(symbol)])];
    }
    return next[std::size_t(lengths[endOfBlock])];
}

} // namespace

std::optional<int> paddingAfterOneDynamicBlock(const unsigned char* stream, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    BitReader in(stream, size);
    const bool onlyBlock = in.take(1) == 1;
    if (!onlyBlock || in.take(2) != dynamicCodes)
        return std::nullopt;
    const std::vector<int> lengths = literalLengths(in);
    const std::optional<unsigned> code = endOfBlockCode(lengths);
    // A code of zeros only has no set bit to find in the stream, so its end could not be told from
    // the padding.
    if (!code || *code == 0)
        return std::nullopt;
    // The last set bit of the stream is the lowest set bit of the end code (sent highest first);
    // the code's own zero bits below it come next, then the padding.
    int zerosAtTheEnd = 0;
    for (std::size_t i = size; i-- > 0;) {
        if (stream[i] != 0) {
            // Bits fill a byte from the lowest up, so the zeros at its top were sent last.
            zerosAtTheEnd += std::countl_zero(stream[i]);
            break;
        }
        zerosAtTheEnd += 8;
    }
    // A last byte of 00000110 has five zeros at the top; with the end code 1100 two of them belong
    // to the code, leaving 3.
    const int padding = zerosAtTheEnd - std::countr_zero(*code);
    // Padding only fills up the last byte, so more than 7 bits, or fewer than none, means the
    // stream does not end with this code.
    if (padding < 0 || padding > 7)
        return std::nullopt;
    return padding;
}
