#include "files/RegularRows.h"

#include "files/TextScan.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define REGULARROWS_WIDE 1
#include <immintrin.h>
#endif

namespace regularrows {

namespace {

std::atomic<bool> reportedAbsent{false};

} // namespace

void reportAbsent() {
    reportedAbsent.store(true, std::memory_order_relaxed);
}

#if defined(REGULARROWS_WIDE)

namespace {

using textscan::bitsFrom;

constexpr int window = 64;
constexpr std::size_t rowsPerWindow = 5;
constexpr std::uint64_t lastBit = std::uint64_t(1) << (window - 1);

struct Tables {
    alignas(64) std::int8_t position[window];
    // Slot s of eight bytes takes entry 8 * half + s of a list of positions.
    alignas(64) std::int8_t slot[2][window];
    // Lane t of a slot reads the character 8 - t before the slot's separator.
    alignas(64) std::int8_t before[window];
    // Bit 3k + 2 for k below n: the third value of each of n rows.
    std::uint64_t thirdValues[rowsPerWindow + 1];
};

constexpr Tables makeTables() {
    Tables tables{};
    for (int i = 0; i < window; ++i) {
        tables.position[i] = std::int8_t(i);
        tables.slot[0][i] = std::int8_t(i / 8);
        tables.slot[1][i] = std::int8_t(8 + i / 8);
        tables.before[i] = std::int8_t(i % 8 - 8);
    }
    for (std::size_t n = 1; n <= rowsPerWindow; ++n)
        tables.thirdValues[n] = tables.thirdValues[n - 1] | std::uint64_t(1) << (3 * n - 1);
    return tables;
}

constexpr Tables tables = makeTables();

#define REGULARROWS_TARGET                                                                                   \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt")))

// One window of the text: its characters as bytes, their digit values, and what each is.
struct Block {
    __m512i digitValues;
    std::uint64_t separators;
    std::uint64_t lineEnds;
    std::uint64_t minus;
    // Characters no row read here may hold: any but digits, separators and "-", a "-" that does
    // not open a piece, and whatever follows a "-" but a digit.
    std::uint64_t trouble;
};

// Whether the character before a block is a separator, and whether it is a "-".
struct Carry {
    std::uint64_t separator = 1;
    std::uint64_t minus = 0;
};

REGULARROWS_TARGET inline Block readBlock(const char16_t* characters, Carry& carry) {
    // Characters beyond a byte saturate to 255, none of those sought.
    const __m512i bytes =
        _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtusepi16_epi8(_mm512_loadu_si512(characters))),
                           _mm512_cvtusepi16_epi8(_mm512_loadu_si512(characters + window / 2)), 1);
    Block block;
    block.lineEnds = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(';')) |
                                    _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')));
    block.separators = block.lineEnds | _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(',')));
    const __m512i fromZero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const __mmask64 digitMask = _mm512_cmple_epu8_mask(fromZero, _mm512_set1_epi8(9));
    block.digitValues = _mm512_maskz_mov_epi8(digitMask, fromZero);
    const std::uint64_t digits = _cvtmask64_u64(digitMask);
    block.minus = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')));
    const std::uint64_t afterSeparator = (block.separators << 1) | carry.separator;
    const std::uint64_t afterMinus = (block.minus << 1) | carry.minus;
    block.trouble =
        ~(digits | block.separators | block.minus) | (block.minus & ~afterSeparator) | (afterMinus & ~digits);
    carry.separator = block.separators >> (window - 1);
    carry.minus = block.minus >> (window - 1);
    return block;
}

// The values of eight of the listed values (the first eight or the next), each read from the
// eight characters before its end, counted from `offset` in the two blocks.
REGULARROWS_TARGET inline __m256i valuesOfSlots(__m512i ends, __m512i starts, const Block& low,
                                                const Block& high, unsigned offset, int half) {
    const __m512i slot = _mm512_load_si512(tables.slot[half]);
    const __m512i at = _mm512_add_epi8(_mm512_permutexvar_epi8(slot, ends), _mm512_load_si512(tables.before));
    // Lanes before the value's first character read nothing; a "-" reads as nothing too.
    const __mmask64 inValue = _mm512_cmpge_epi8_mask(at, _mm512_permutexvar_epi8(slot, starts));
    const __m512i lanes = _mm512_maskz_permutex2var_epi8(
        inValue, low.digitValues, _mm512_add_epi8(at, _mm512_set1_epi8(char(offset))), high.digitValues);
    const __m512i pairs = _mm512_maddubs_epi16(lanes, _mm512_set1_epi16(0x010a));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    const __m512i eights =
        _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));
    return _mm512_cvtepi64_epi32(eights);
}

// The windows read are the 64 characters from each row start; their bits come from the fixed blocks
// of the text, read once each and ahead of the rows, so that where one window's rows end is all a
// window waits for.
REGULARROWS_TARGET Run readWide(const char16_t* text, std::size_t length, std::int32_t* values,
                                std::size_t maxRows) {
    Run run;
    if (length < std::size_t(2 * window))
        return run;
    Carry carry;
    std::size_t base = 0;
    Block low = readBlock(text, carry);
    Block high = readBlock(text + window, carry);
    unsigned offset = 0;
    while (run.rows < maxRows) {
        if (offset >= unsigned(window)) {
            if (length - base < std::size_t(3 * window))
                break;
            base += window;
            offset -= window;
            low = high;
            high = readBlock(text + base + window, carry);
        }
        const std::uint64_t separators = bitsFrom(low.separators, high.separators, offset);
        const std::uint64_t pieceCharacters = ~separators;
        const unsigned limit = unsigned(_tzcnt_u64(bitsFrom(low.trouble, high.trouble, offset) | lastBit));
        const std::uint64_t valueEnds =
            separators & (pieceCharacters << 1) & ((std::uint64_t(1) << limit) - 1);
        const std::uint64_t rowEnds =
            _pdep_u64(tables.thirdValues[std::min(rowsPerWindow, maxRows - run.rows)], valueEnds);
        if (rowEnds == 0)
            break;
        const unsigned lastRowEnd = 63 - unsigned(_lzcnt_u64(rowEnds));
        const std::uint64_t throughRows = (std::uint64_t(2) << lastRowEnd) - 1;
        const unsigned next = unsigned(_tzcnt_u64((pieceCharacters & ~throughRows) | lastBit));

        // An empty piece only between rows: after a row's end or another empty piece.
        const std::uint64_t empties = separators & ~(pieceCharacters << 1) & throughRows;
        if ((empties & ~(((rowEnds | empties) << 1) | 1)) != 0)
            break;
        const std::uint64_t valueStarts = pieceCharacters & ((separators << 1) | 1) & throughRows;
        const __m512i position = _mm512_load_si512(tables.position);
        const __m512i ends = _mm512_maskz_compress_epi8(valueEnds & throughRows, position);
        const __m512i starts = _mm512_maskz_compress_epi8(valueStarts, position);
        const std::size_t rows = std::size_t(_mm_popcnt_u64(rowEnds));
        const std::size_t count = 3 * rows;
        // Values of more than eight characters are read by the walk.
        if ((_mm512_cmpgt_epi8_mask(_mm512_sub_epi8(ends, starts), _mm512_set1_epi8(8)) &
             ((std::uint64_t(1) << count) - 1)) != 0)
            break;
        const std::uint64_t negative = _pext_u64(bitsFrom(low.minus, high.minus, offset), valueStarts);
        std::int32_t* const out = values + 3 * run.rows;
        for (int half = 0; half < 2 && std::size_t(8 * half) < count; ++half) {
            const __m256i magnitudes = valuesOfSlots(ends, starts, low, high, offset, half);
            const auto negate = __mmask8((negative >> (8 * half)) & 0xff);
            const __m256i signedValues =
                _mm256_mask_sub_epi32(magnitudes, negate, _mm256_setzero_si256(), magnitudes);
            const std::size_t inHalf = std::min<std::size_t>(8, count - 8 * half);
            _mm256_mask_storeu_epi32(out + 8 * half, __mmask8((1u << inHalf) - 1), signedValues);
        }

        const std::uint64_t lineEndsRead =
            bitsFrom(low.lineEnds, high.lineEnds, offset) & ((std::uint64_t(1) << next) - 1);
        if (lineEndsRead != 0) {
            const unsigned lastLineEnd = 63 - unsigned(_lzcnt_u64(lineEndsRead));
            run.lineEnd = true;
            run.rowsAfterLineEnd =
                std::size_t(_mm_popcnt_u64(rowEnds & ~((std::uint64_t(2) << lastLineEnd) - 1)));
        } else {
            run.rowsAfterLineEnd += rows;
        }
        run.rows += rows;
        offset += next;
    }
    run.characters = base + offset;
    return run;
}

} // namespace

bool available() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512vbmi") &&
                                  __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
                                  __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return supported && !reportedAbsent.load(std::memory_order_relaxed);
}

Run read(const char16_t* text, std::size_t length, std::int32_t* values, std::size_t maxRows) {
    return readWide(text, length, values, maxRows);
}

#else

bool available() {
    return false;
}

Run read(const char16_t*, std::size_t, std::int32_t*, std::size_t) {
    return {};
}

#endif

} // namespace regularrows
