#include "recorders/reading/WholeErase.h"

#include "recorders/reading/LogList.h"

#include <algorithm>

namespace reading {

std::vector<TDateTime> logsNotStored(const LogList& list, const std::vector<TDateTime>& droppedStarts) {
    std::vector<TDateTime> starts = droppedStarts;
    for (const LogRow& row : list.rows())
        if (!row.ticked)
            starts.push_back(row.start());
    std::sort(starts.begin(), starts.end(),
              [](TDateTime a, TDateTime b) { return a.toMilliseconds() < b.toMilliseconds(); });
    return starts;
}

} // namespace reading
