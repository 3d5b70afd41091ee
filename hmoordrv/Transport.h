#pragma once

#include <cstddef>
#include <cstdint>

namespace hmoor {

// Byte transport under the protocol code (a serial port, or a wrapper in tests and benchmarks).
class Transport {
public:
    virtual ~Transport() = default;
    // Up to size bytes: the count read, 0 when nothing arrived within the read time-out, -1 on failure.
    virtual long read(std::uint8_t* data, std::size_t size) = 0;
    // The count written, 0 when nothing was accepted, -1 on failure.
    virtual long write(const std::uint8_t* data, std::size_t size) = 0;
};

} // namespace hmoor
