#pragma once

#include <cstddef>
#include <cstdint>

// Bounds on what measurements read from a file may grow to, so that a small file of huge values
// cannot take all memory or hours of work.
namespace measurementlimits {

// RR entries of one measurement (100 MB); reading stops adding there.
constexpr std::size_t maxRrEntries = 50'000'000;

// RR entries of all measurements of one HVX file together, gap fillers included: more than a
// year of beats.
constexpr std::size_t maxRrEntriesPerFile = 50'000'000;

// The longest single RR interval (a pause without beats) a file may hold: a week, longer than
// any recorder records in one measurement.
constexpr std::int64_t maxRrGapMs = std::int64_t(7) * 24 * 3600 * 1000;

// Characters of the text of one element other than a series value (names, notes, dates).
constexpr std::size_t maxElementTextLength = std::size_t(1) << 20;

// Characters of one series value (an RR interval, a speed); a longer text is not a value.
constexpr std::size_t maxSeriesValueLength = 64;

} // namespace measurementlimits
