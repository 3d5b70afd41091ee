#pragma once

// Scheduling of the calling thread.
namespace threadpriority {

// Lowers the calling thread below the program's other threads, so that work that can wait gives
// way; the threads it starts inherit the lower priority. niceValue is the Linux nice value (1 to
// 19); on Windows a value of 10 or more is the lowest priority, a smaller one below normal.
void lowerCurrentThread(int niceValue) noexcept;

} // namespace threadpriority
