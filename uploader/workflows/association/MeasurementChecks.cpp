/*
 * Turns headers into half-open millisecond intervals and tests the set's total span and its pairs.
 * The headers may come in any order, and the pointers must not be null.
 */
#include "workflows/association/MeasurementChecks.h"

#include "webservice/ServerRecords.h"

#include <algorithm>

MeasurementInterval intervalOf(const RriHeader& header) {
    const std::int64_t start = header.startTime.toMilliseconds();
    return {start, start + header.dataSum};
}

bool spansLessThanFourWeeks(const std::vector<const RriHeader*>& headers) {
    if (headers.empty())
        return true;
    MeasurementInterval span = intervalOf(*headers.front());
    for (const RriHeader* header : headers) {
        const MeasurementInterval interval = intervalOf(*header);
        span.startMs = std::min(span.startMs, interval.startMs);
        span.endMs = std::max(span.endMs, interval.endMs);
    }
    // Gaps between measurements count towards the span, and exactly 28 days is already too long.
    return span.endMs - span.startMs < maximumSpanMs;
}

bool overlap(MeasurementInterval a, MeasurementInterval b) {
    return a.startMs < b.endMs && b.startMs < a.endMs;
}

bool noneOverlap(const std::vector<const RriHeader*>& headers) {
    // Compares every pair, because without sorting an overlap need not be between neighbours.
    for (std::size_t i = 0; i < headers.size(); ++i)
        for (std::size_t j = i + 1; j < headers.size(); ++j)
            if (overlap(intervalOf(*headers[i]), intervalOf(*headers[j])))
                return false;
    return true;
}
