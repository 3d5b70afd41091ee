#pragma once

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#define TEXTSCAN_SSE2 1
#include <emmintrin.h>
#endif

// Scans of UTF-16 number text, sixteen or eight characters at once where the processor allows: the
// acceleration text of a day holds a hundred million characters, and a branch per character
// costs more than the parse around it. Each scan has a plain form that gives the same answer.
namespace textscan {

constexpr unsigned blockSize = 16;

// Whether c separates the pieces of an acceleration text.
constexpr bool isSeparator(char16_t c) {
    return c == u',' || c == u';' || c == u'\n';
}

// What each of blockSize characters is, bit i for the character at i.
struct Kinds {
    std::uint32_t separators = 0;
    // The separators that end a line: ";" and line feeds.
    std::uint32_t lineEnds = 0;
    std::uint32_t digits = 0;
    std::uint32_t minus = 0;
};

inline Kinds kindsPlain(const char16_t* text) {
    Kinds kinds;
    for (unsigned i = 0; i < blockSize; ++i) {
        const char16_t c = text[i];
        kinds.separators |= std::uint32_t(isSeparator(c)) << i;
        kinds.lineEnds |= std::uint32_t(c == u';' || c == u'\n') << i;
        kinds.digits |= std::uint32_t(c >= u'0' && c <= u'9') << i;
        kinds.minus |= std::uint32_t(c == u'-') << i;
    }
    return kinds;
}

inline Kinds kinds(const char16_t* text) {
#if defined(TEXTSCAN_SSE2)
    // The characters as bytes first: one beyond a byte's range becomes 0 or 255, none of the
    // characters sought, and sixteen bytes are compared at once.
    const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8)));
    const __m128i commas = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
    const __m128i lineEnds =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    Kinds kinds;
    kinds.lineEnds = std::uint32_t(_mm_movemask_epi8(lineEnds));
    kinds.separators = std::uint32_t(_mm_movemask_epi8(commas)) | kinds.lineEnds;
    kinds.digits = std::uint32_t(_mm_movemask_epi8(digits));
    kinds.minus = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))));
    return kinds;
#else
    return kindsPlain(text);
#endif
}

// The index of the lowest bit set in a mask that is not zero. On x86-64 as tzcnt, which a
// processor without it runs as bsf with the same result for such a mask; where tzcnt exists it is
// the cheaper of the two, and the loops over separator masks take one per piece.
inline unsigned lowestSetBit(std::uint64_t mask) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    std::uint64_t index;
    asm("rep bsf %1, %0" : "=r"(index) : "r"(mask) : "cc");
    return unsigned(index);
#else
    return unsigned(__builtin_ctzll(mask));
#endif
}

// The 64 bits from bit `offset` (below 64) of two 64-bit masks side by side, low first.
inline std::uint64_t bitsFrom(std::uint64_t low, std::uint64_t high, unsigned offset) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm("shrdq %%cl, %[high], %[low]" : [low] "+r"(low) : [high] "r"(high), "c"(offset) : "cc");
    return low;
#else
    return offset == 0 ? low : (low >> offset) | (high << (64 - offset));
#endif
}

// The most digits read at once; a longer run is read a digit at a time.
constexpr unsigned maxDigitsValued = 8;

#if defined(TEXTSCAN_SSE2)
// Row n keeps the last n of eight lanes.
alignas(16) inline constexpr std::uint16_t lastLanes[maxDigitsValued + 1][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0xffff},
    {0, 0, 0, 0, 0, 0, 0xffff, 0xffff},
    {0, 0, 0, 0, 0, 0xffff, 0xffff, 0xffff},
    {0, 0, 0, 0, 0xffff, 0xffff, 0xffff, 0xffff},
    {0, 0, 0, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0, 0, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
    {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
};
#endif

// Whether the first `length` characters at text (1 to maxDigitsValued) are all decimal digits,
// and if so their value. The wide form reads exactly maxDigitsValued characters.
inline bool digitsOfLengthPlain(const char16_t* text, unsigned length, std::uint32_t& value) {
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < length; ++i) {
        const unsigned digit = unsigned(text[i]) - u'0';
        if (digit > 9)
            return false;
        sum = sum * 10 + digit;
    }
    value = sum;
    return true;
}

// The same without a branch on the characters: the length is known from the separators.
inline bool digitsOfLength(const char16_t* text, unsigned length, std::uint32_t& value) {
#if defined(TEXTSCAN_SSE2)
    const __m128i values =
        _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), _mm_set1_epi16(u'0'));
    const __m128i isDigit = _mm_cmpeq_epi16(_mm_subs_epu16(values, _mm_set1_epi16(9)), _mm_setzero_si128());
    const unsigned wanted = (1u << (2 * length)) - 1;
    if ((unsigned(_mm_movemask_epi8(isDigit)) & wanted) != wanted)
        return false;
    // The digits as bytes, the first lowest, moved up so that the missing leading ones read 0; then
    // pairs, fours and all eight combined by multiplication.
    std::uint64_t bytes = std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(values, values)));
    bytes <<= 8 * (maxDigitsValued - length);
    bytes = (bytes * 2561) >> 8;
    bytes = ((bytes & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
    value = std::uint32_t(((bytes & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32);
    return true;
#else
    return digitsOfLengthPlain(text, length, value);
#endif
}

// The same for the `length` characters (1 to maxDigitsValued) that end at `end`, reading the
// maxDigitsValued characters before `end`. Read right-aligned, the digits take fixed weights: pairs,
// fours and all eight are combined by multiply-adds, with no shift by the length.
inline bool digitsEndingAt(const char16_t* end, unsigned length, std::uint32_t& value) {
#if defined(TEXTSCAN_SSE2)
    const __m128i digits =
        _mm_and_si128(_mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - maxDigitsValued)),
                                    _mm_set1_epi16(u'0')),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(lastLanes[length])));
    const __m128i beyondNine = _mm_subs_epu16(digits, _mm_set1_epi16(9));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyondNine, _mm_setzero_si128())) != 0xffff)
        return false;
    const __m128i pairs = _mm_madd_epi16(digits, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours =
        _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eight =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    value = std::uint32_t(_mm_cvtsi128_si32(eight));
    return true;
#else
    return digitsOfLengthPlain(end - length, length, value);
#endif
}

// The values of three runs of 1 to maxDigitsValued digits known to be digits, run i made of
// lengths[i] characters that end at ends[i] and negated when negative[i]; written to values[0..2].
// The wide form reads the maxDigitsValued characters before each end.
inline void threeValuesPlain(const char16_t* const ends[3], const unsigned lengths[3], const bool negative[3],
                             std::int32_t values[3]) {
    for (int i = 0; i < 3; ++i) {
        std::uint32_t magnitude = 0;
        digitsOfLengthPlain(ends[i] - lengths[i], lengths[i], magnitude);
        values[i] = negative[i] ? -std::int32_t(magnitude) : std::int32_t(magnitude);
    }
}

inline void threeValues(const char16_t* const ends[3], const unsigned lengths[3], const bool negative[3],
                        std::int32_t values[3]) {
#if defined(TEXTSCAN_SSE2)
    const auto digitsAt = [](const char16_t* end, unsigned length) {
        return _mm_and_si128(
            _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - maxDigitsValued)),
                          _mm_set1_epi16(u'0')),
            _mm_load_si128(reinterpret_cast<const __m128i*>(lastLanes[length])));
    };
    // Pairs of each run, then fours of the first two runs in one register and of the third in
    // another, then the three values at once.
    const __m128i tens = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
    const __m128i pairs1 = _mm_madd_epi16(digitsAt(ends[0], lengths[0]), tens);
    const __m128i pairs2 = _mm_madd_epi16(digitsAt(ends[1], lengths[1]), tens);
    const __m128i pairs3 = _mm_madd_epi16(digitsAt(ends[2], lengths[2]), tens);
    const __m128i hundreds = _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1);
    const __m128i fours12 = _mm_madd_epi16(_mm_packs_epi32(pairs1, pairs2), hundreds);
    const __m128i fours3 = _mm_madd_epi16(_mm_packs_epi32(pairs3, pairs3), hundreds);
    const __m128i magnitudes = _mm_madd_epi16(_mm_packs_epi32(fours12, fours3),
                                              _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const __m128i signs =
        _mm_setr_epi32(-std::int32_t(negative[0]), -std::int32_t(negative[1]), -std::int32_t(negative[2]), 0);
    const __m128i withSigns = _mm_sub_epi32(_mm_xor_si128(magnitudes, signs), signs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(values), withSigns);
    values[2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(withSigns, 2));
#else
    threeValuesPlain(ends, lengths, negative, values);
#endif
}

} // namespace textscan
