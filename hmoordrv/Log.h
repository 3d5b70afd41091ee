#pragma once

namespace hmoor {

// One line on standard error, prefixed with the library's name.
void logFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace hmoor
