#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// ASCII text in units of `width` bytes (2: UTF-16, 4: UCS-4) in either byte order, without a
// byte-order mark.
inline std::string wideText(const std::string& ascii, std::size_t width, bool bigEndian) {
    std::string bytes;
    for (const char c : ascii) {
        for (std::size_t k = 0; k < width; ++k) {
            const bool low = bigEndian ? k == width - 1 : k == 0;
            bytes.push_back(low ? c : '\0');
        }
    }
    return bytes;
}

} // namespace testsupport
