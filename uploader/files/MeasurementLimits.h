#pragma once

#include <cstddef>

// Bounds on what one measurement read from a file may grow to, so that a small file of huge
// values cannot take all memory.
namespace measurementlimits {

// RR entries of one measurement (100 MB); reading stops adding there.
constexpr std::size_t maxRrEntries = 50'000'000;

} // namespace measurementlimits
