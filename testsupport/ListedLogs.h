#pragma once

#include "recorders/NewHartwatchRecords.h"

#include <cstdint>

namespace testsupport {

// A log as an HW2 recorder lists it: its id, start and end, nothing read yet.
inline NewHartwatchLog listedLog(std::uint32_t id, TDateTime start, std::int64_t durationMs) {
    NewHartwatchLog log;
    log.id = id;
    log.start = start;
    log.end = TDateTime::fromMilliseconds(start.toMilliseconds() + durationMs);
    return log;
}

} // namespace testsupport
