#pragma once

#include "platform/core/DateTime.h"

#include <vector>

class LogList;

// Recorder reading: a recorder can only be erased whole, so the erase after a read goes ahead
// only when this read stored every log the recorder listed.
namespace reading {

// The starts of the listed logs this read did not store, earliest first: every row left unticked
// (those shown without a tick box too) and every result the read dropped after reading it. Empty
// when the erase may go ahead.
std::vector<TDateTime> logsNotStored(const LogList& list, const std::vector<TDateTime>& droppedStarts);

} // namespace reading
