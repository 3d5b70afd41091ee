#pragma once

#include <cstddef>

// Live heap bytes of the program, counted by its operator new and delete (linked into the
// benchmark program that includes this), and the highest count since the last reset.
namespace heappeak {

std::size_t liveBytes();
// Starts a new peak at the bytes live now.
void resetPeak();
std::size_t peakBytes();

} // namespace heappeak
