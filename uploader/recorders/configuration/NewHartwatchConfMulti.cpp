/*
 * Keeps the rows of recorders current between reading passes, by arithmetic on the values the last
 * pass stored.
 */
#include "recorders/configuration/NewHartwatchConfMulti.h"

#include "recorders/configuration/NewHartwatchConfItems.h"
#include "shell/common/TCommon.h"

namespace hw2conf {

TDateTime recorderClockNow(const NewHartwatchMultiInfo& record, std::int64_t tickNow) {
    // With tickCount 5000 and tickNow 65000, 60000 ms have passed, so the clock shows one minute
    // more than was read.
    return record.info.deviceClock + TCommon::msToDateTime(tickNow - record.tickCount);
}

QString multiMemoryText(const NewHartwatchMultiInfo& record) {
    return memoryInUseText(record.info.freeMemoryPercentage, static_cast<int>(record.logs.size()));
}

int unreadableCount(const std::vector<std::unique_ptr<NewHartwatchMultiInfo>>& records) {
    int count = 0;
    for (const auto& record : records)
        count += record->ok ? 0 : 1;
    return count;
}

bool syncRecorder(NewHartwatchDevice& device, int index, NewHartwatchMultiInfo& record, TDateTime now,
                  std::int64_t tickNow) {
    if (!device.setDeviceTime(index, now))
        return false;
    // Clock and tick change as a pair; a new clock with the old tick would count the elapsed time
    // twice in recorderClockNow.
    record.info.deviceClock = now;
    record.tickCount = tickNow;
    return true;
}

void markCleared(NewHartwatchMultiInfo& record) {
    record.info.freeMemoryPercentage = 100;
    record.logs.clear();
}

} // namespace hw2conf
