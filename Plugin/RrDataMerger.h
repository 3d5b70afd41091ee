#pragma once

#include "Plugin/RrDataRecord.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace plugin {

// A merge would add more values than the call may hold.
class SeriesTooLong : public std::length_error {
public:
    SeriesTooLong() : std::length_error("series too long") {}
};

// Joins neighbouring measurements that lie at most `limit` ms apart (and strictly after one
// another) into one record that keeps the first one's start: the RR gap is filled with 65535
// runs and a remainder, the accelerometer gap with zero samples. Records whose accelerometer
// settings differ, or where only one has samples, stay apart.
class RrDataMerger {
public:
    std::vector<RrDataRecord> input; // sorted by startTime
    std::vector<RrDataRecord> output;
    std::int64_t limit = 0;
    // Values (RR fillers and zero samples) the fills may add in all; beyond it merge() raises
    // SeriesTooLong.
    std::size_t fillBudget = SIZE_MAX;

    bool needsMerge() const;
    void merge();
    bool canMerge(const RrDataRecord& a, const RrDataRecord& b) const;
    // Appends b to the run, gap fillers first; the run's new duration.
    std::int64_t appendRecord(RrDataRecord& run, const RrDataRecord& b);
    // The run starts as a: its fields, and its series shared.
    void copyRecord(RrDataRecord& run, const RrDataRecord& a);
};

// The RR values that stand for a gap: 65535 as often as it fits, then the remainder.
std::vector<std::uint16_t> rrGapFill(std::int64_t gap);

// How many zero samples fill the time between two joined sample series: the whole seconds T of
// both records and their gap, less the time their samples cover, in whole sample intervals.
// Integer microseconds, so no rounding loses a sample.
std::int64_t accelerometerFillCount(std::int64_t wholeSeconds, std::size_t samples, std::int64_t intervalUs);

} // namespace plugin
