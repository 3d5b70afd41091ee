#pragma once

#include <cstdint>
#include <vector>

struct RriHeader;

// The checks a set of server measurements passes before it is stored as one assessment's
// measurements. Times are compared in whole milliseconds.

// A measurement's time: from its start to its start plus its duration.
struct MeasurementInterval {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};
MeasurementInterval intervalOf(const RriHeader& header);

// The longest span a set may cover, from its first start to its last end (exclusive).
constexpr std::int64_t maximumSpanMs = 28LL * 24 * 60 * 60 * 1000;

// True when the set covers less than four weeks; an empty set does.
bool spansLessThanFourWeeks(const std::vector<const RriHeader*>& headers);

// Two measurements overlap when each starts before the other ends: identical times overlap,
// one ending exactly when the other starts does not.
bool overlap(MeasurementInterval a, MeasurementInterval b);

// True when no two measurements of the set overlap.
bool noneOverlap(const std::vector<const RriHeader*>& headers);
