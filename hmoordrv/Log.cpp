/*
 * Formats a message into a 512-byte buffer, which cuts longer text, and prints it as one prefixed
 * line.
 */
#include "hmoordrv/Log.h"

#include <cstdarg>
#include <cstdio>

namespace hmoor {

void logFailure(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "hmoordrv: %s\n", line);
}

} // namespace hmoor
