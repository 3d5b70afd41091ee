#pragma once

#include "recorders/HartwatchRecords.h"
#include "recorders/NewHartwatchRecords.h"

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace testsupport {

// A log as an HW2 recorder lists it: its id, start and end, nothing read yet.
inline NewHartwatchLog listedLog(std::uint32_t id, TDateTime start, std::int64_t durationMs) {
    NewHartwatchLog log;
    log.id = id;
    log.start = start;
    log.end = TDateTime::fromMilliseconds(start.toMilliseconds() + durationMs);
    return log;
}

// A log as a first-generation recorder gives it: read whole, with these RR intervals.
inline std::unique_ptr<HartwatchLog> readHartwatchLog(int index, TDateTime start,
                                                      std::vector<std::uint16_t> rr, bool noEnd = false) {
    auto log = std::make_unique<HartwatchLog>();
    log->index = index;
    log->hasData = !rr.empty();
    log->start = start;
    log->durationMs = std::accumulate(rr.begin(), rr.end(), std::int64_t(0));
    *log->rr = std::move(rr);
    log->noEnd = noEnd;
    return log;
}

} // namespace testsupport
