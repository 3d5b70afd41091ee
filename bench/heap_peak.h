#pragma once

#include <cstddef>

// Live heap bytes of the program and the highest count since the last reset. Counted by its
// operator new and delete (linked into the benchmark program that includes this), or, built with
// HEAP_PEAK_COUNTS_MALLOC, by the C allocator's entry points, so that blocks C libraries and Qt
// take with malloc count as well.
namespace heappeak {

std::size_t liveBytes();
// Starts a new peak at the bytes live now.
void resetPeak();
std::size_t peakBytes();

} // namespace heappeak
