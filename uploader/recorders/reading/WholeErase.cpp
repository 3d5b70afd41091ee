/*
 * Works out which logs a finished read left unstored, so that erasing the whole recorder can be
 * refused.
 */
#include "recorders/reading/WholeErase.h"

#include "recorders/reading/LogList.h"
#include "recorders/reading/ReadResults.h"

#include <algorithm>

namespace reading {

namespace {

void sortByStart(std::vector<TDateTime>& starts) {
    std::sort(starts.begin(), starts.end(),
              [](TDateTime a, TDateTime b) { return a.toMilliseconds() < b.toMilliseconds(); });
}

} // namespace

KeptLogs logsNotStored(const LogList& list, const DroppedResults& dropped) {
    // Dropped results were ticked, so the rows below skip them; they come in here, and sorting
    // waits until both sources are in.
    KeptLogs kept{dropped.tooShort, dropped.loaded};
    for (const LogRow& row : list.rows()) {
        if (row.ticked)
            continue;
        if (row.loaded)
            kept.onService.push_back(row.start());
        else
            kept.notSaved.push_back(row.start());
    }
    sortByStart(kept.notSaved);
    sortByStart(kept.onService);
    return kept;
}

} // namespace reading
