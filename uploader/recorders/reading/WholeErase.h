#pragma once

#include "platform/core/DateTime.h"

#include <vector>

class LogList;
struct DroppedResults;

// Recorder reading: a recorder can only be erased whole, so the erase after a read goes ahead
// only when this read stored every log the recorder listed.
namespace reading {

// The listed logs this read did not store, by their starts, each list earliest first.
struct KeptLogs {
    // Left unticked, listed without a tick box (too short, ending before they start), or dropped
    // after the read as too short.
    std::vector<TDateTime> notSaved;
    // The service already holds them: listed as loaded, or dropped after the read for the length
    // of a measurement the service holds. They keep the recorder whole all the same.
    std::vector<TDateTime> onService;

    // Nothing kept: the erase may go ahead.
    bool empty() const { return notSaved.empty() && onService.empty(); }
};

KeptLogs logsNotStored(const LogList& list, const DroppedResults& dropped);

} // namespace reading
