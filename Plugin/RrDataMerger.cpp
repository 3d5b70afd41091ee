/*
 * Joins runs of neighbouring records into single ones, filling the time between them. merge walks
 * the sorted input, lets canMerge decide on each pair of neighbours, and grows one open run
 * through appendRecord until a pair does not fit. RR fillers and zero samples draw on the same
 * fillBudget. Because a run shares the series of its first record, merging changes that input
 * record's series, so the input should not be used afterwards.
 */
#include "Plugin/RrDataMerger.h"

#include <algorithm>
#include <cmath>

namespace plugin {
namespace {

#ifdef __SIZEOF_INT128__
using WideInteger = __int128;
#else
// 32-bit x86 has no 128-bit integer; its extended precision holds every 64-bit integer exactly.
using WideInteger = long double;
#endif

// b's start minus a's end; page start times may lie anywhere, so no overflow on the way.
std::int64_t gapBetween(const RrDataRecord& a, const RrDataRecord& b) {
    const WideInteger gap = static_cast<WideInteger>(b.startTime) - a.startTime - a.duration;
    return static_cast<std::int64_t>(std::clamp<WideInteger>(gap, INT64_MIN, INT64_MAX));
}

std::int64_t intervalMicroseconds(double seconds) {
    // Rounds instead of truncating, since seconds held as a double may fall just below the whole
    // microsecond.
    return std::llround(seconds * 1e6);
}

// Room for `extra` more values, growing geometrically so that a chain of appends stays linear.
template <class T> void makeRoom(std::vector<T>& series, std::size_t extra) {
    const std::size_t needed = series.size() + extra;
    if (needed > series.capacity())
        series.reserve(std::max(needed, series.capacity() * 2));
}

template <class Sample>
void joinSamples(std::vector<Sample>& run, const std::vector<Sample>& next, std::int64_t wholeSeconds,
                 std::int64_t intervalUs, std::size_t& budget) {
    if (run.empty() || next.empty())
        return;
    const std::int64_t fill = accelerometerFillCount(wholeSeconds, run.size() + next.size(), intervalUs);
    // Only the zeros are charged to the budget, not the samples of the appended record. The check
    // precedes the insert, so the sample series is untouched when this throws.
    if (static_cast<std::uint64_t>(fill) > budget)
        throw SeriesTooLong();
    budget -= static_cast<std::size_t>(fill);
    makeRoom(run, static_cast<std::size_t>(fill) + next.size());
    run.insert(run.end(), static_cast<std::size_t>(fill), Sample{});
    run.insert(run.end(), next.begin(), next.end());
}

} // namespace

std::vector<std::uint16_t> rrGapFill(std::int64_t gap) {
    std::vector<std::uint16_t> fill;
    if (gap <= 0)
        return fill;
    // A gap of 150000 ms gives 65535, 65535 and 18930; one of 131070 gives just two values, as no
    // zero is added for an empty remainder.
    fill.assign(static_cast<std::size_t>(gap / 65535), 65535);
    if (gap % 65535 != 0)
        fill.push_back(static_cast<std::uint16_t>(gap % 65535));
    return fill;
}

std::int64_t accelerometerFillCount(std::int64_t wholeSeconds, std::size_t samples, std::int64_t intervalUs) {
    if (intervalUs <= 0)
        return 0;
    // With 10 whole seconds, 400 samples and 20000 us between them, 2000000 us are uncovered,
    // which makes 100 zero samples.
    const std::int64_t uncovered = wholeSeconds * 1000000 - static_cast<std::int64_t>(samples) * intervalUs;
    return uncovered > 0 ? uncovered / intervalUs : 0;
}

bool RrDataMerger::canMerge(const RrDataRecord& a, const RrDataRecord& b) const {
    const std::int64_t gap = gapBetween(a, b);
    if (gap > limit || gap <= 0)
        return false;
    if (a.hasAccData() != b.hasAccData())
        return false;
    // Comparing the doubles exactly works for records from the reader: equal microsecond intervals
    // go through the same divisions and give equal values.
    return !a.hasAccData() || (a.accDataIs16bit == b.accDataIs16bit && a.accSampling == b.accSampling &&
                               a.accGScale == b.accGScale);
}

bool RrDataMerger::needsMerge() const {
    for (std::size_t i = 1; i < input.size(); ++i) {
        if (canMerge(input[i - 1], input[i]))
            return true;
    }
    return false;
}

void RrDataMerger::merge() {
    if (input.empty())
        return;
    RrDataRecord run;
    bool open = false;
    for (std::size_t i = 1; i < input.size(); ++i) {
        if (!open)
            copyRecord(run, input[i - 1]);
        // Testing the input neighbour instead of the run is enough: the run's duration includes
        // the filled gaps, so it ends where input[i - 1] ends.
        if (canMerge(input[i - 1], input[i])) {
            open = true;
            run.duration = appendRecord(run, input[i]);
        } else {
            // The stored copy shares its series with run. Clearing open makes copyRecord point run
            // at another record's series before anything more is appended.
            output.push_back(run);
            open = false;
        }
    }
    // With no run open, the last record has not been copied yet; this also covers an input of one
    // record.
    if (!open)
        copyRecord(run, input.back());
    output.push_back(run);
}

std::int64_t RrDataMerger::appendRecord(RrDataRecord& run, const RrDataRecord& b) {
    const std::int64_t gap = gapBetween(run, b);
    // Each part is cut to whole seconds separately: 1999, 1999 and 999 ms count as 1 + 1 + 0 = 2.
    const std::int64_t wholeSeconds = b.duration / 1000 + run.duration / 1000 + gap / 1000;
    std::int64_t duration = run.duration + gap;

    const std::vector<std::uint16_t> fill = rrGapFill(gap);
    if (fill.size() > fillBudget)
        throw SeriesTooLong();
    fillBudget -= fill.size();
    makeRoom(*run.rr, fill.size() + b.rr->size());
    run.rr->insert(run.rr->end(), fill.begin(), fill.end());
    for (const std::uint16_t value : *b.rr) {
        run.rr->push_back(value);
        duration += value;
    }

    if (run.hasAccData() && b.hasAccData() && run.accDataIs16bit == b.accDataIs16bit &&
        run.accSampling == b.accSampling && run.accGScale == b.accGScale) {
        const std::int64_t intervalUs = intervalMicroseconds(run.accSampling);
        if (run.accDataIs16bit)
            joinSamples(*run.acc16, *b.acc16, wholeSeconds, intervalUs, fillBudget);
        else
            joinSamples(*run.acc8, *b.acc8, wholeSeconds, intervalUs, fillBudget);
    }
    return duration;
}

void RrDataMerger::copyRecord(RrDataRecord& run, const RrDataRecord& a) {
    run = a;
}

} // namespace plugin
