#pragma once

#include <cstdio>

// mingw's printf family is the C99 one (see the Windows build), which its own archetype checks.
#ifdef __MINGW_PRINTF_FORMAT
#define HMOOR_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define HMOOR_PRINTF_FORMAT printf
#endif

namespace hmoor {

// One line on standard error, prefixed with the library's name.
void logFailure(const char* format, ...) __attribute__((format(HMOOR_PRINTF_FORMAT, 1, 2)));

} // namespace hmoor
