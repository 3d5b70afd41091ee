#pragma once

#include "files/XercesHvxHandler.h"

#include <cstdint>

namespace testsupport {

// The bytes of the series the handler holds for the measurement being read.
inline std::uint64_t hvxSeriesBytes(const XercesHvxHandler& handler) {
    std::uint64_t bytes = 0;
    if (handler.rr())
        bytes += handler.rr()->size() * sizeof(std::uint16_t);
    if (handler.acc8())
        bytes += handler.acc8()->size() * sizeof(AccData8bit);
    if (handler.acc16())
        bytes += handler.acc16()->size() * sizeof(AccData16bit);
    for (const MISC_VECTOR* misc : {&handler.speed(), &handler.altitude(), &handler.cadence()}) {
        if (*misc)
            bytes += (*misc)->size() * sizeof(double);
    }
    return bytes;
}

} // namespace testsupport
