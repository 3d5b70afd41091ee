#pragma once

#include <cstddef>
#include <cstdint>

// Rows of an acceleration text read sixty-four characters at once, on processors with the
// 512-bit byte permutes (AVX-512 VBMI2): the rows that take most of a day's text, "x,y,z" ended
// by ";", a line feed or both, are valued a window at a time instead of a piece at a time.
namespace regularrows {

// What a call read.
struct Run {
    std::size_t characters = 0;
    std::size_t rows = 0;
    // Whether a ";" or line feed was read, and how many of the rows came after the last one.
    bool lineEnd = false;
    std::size_t rowsAfterLineEnd = 0;
};

// Whether this processor and system run read(), and no test has reported the reader absent.
bool available();

// For tests: from now on available() answers false, as on a processor without the permutes. The
// program never calls it.
void reportAbsent();

// Reads the rows at `text`, which starts a piece of a row that holds no values yet, as a walk piece
// by piece would: each row is separators, then three values each ended by one separator, each value
// an optional "-" and one to eight digits with nothing else. Stops before the first window of 64
// characters (all within `length`) that does not start with such a row, and after maxRows rows.
// Writes the rows' x, y, z in turn to values, which has room for 3 * maxRows. Only where
// available().
Run read(const char16_t* text, std::size_t length, std::int32_t* values, std::size_t maxRows);

} // namespace regularrows
