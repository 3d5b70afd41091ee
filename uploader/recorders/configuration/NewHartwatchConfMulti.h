#pragma once

#include "recorders/NewHartwatchDevice.h"
#include "recorders/NewHartwatchThreads.h"

#include <QString>
#include <memory>
#include <vector>

// The multi-device configuration window's rows: one per recorder a reading pass could read.
namespace hw2conf {

// The recorder's clock now: the clock the pass read plus the ticks since it read it.
TDateTime recorderClockNow(const NewHartwatchMultiInfo& record, std::int64_t tickNow);
// Memory in use: "0" when the recorder listed no measurements.
QString multiMemoryText(const NewHartwatchMultiInfo& record);
// Recorders whose status, settings or list could not be read.
int unreadableCount(const std::vector<std::unique_ptr<NewHartwatchMultiInfo>>& records);

// Sets the clock of the recorder at index and, on success, restarts the row's clock from it.
bool syncRecorder(NewHartwatchDevice& device, int index, NewHartwatchMultiInfo& record, TDateTime now,
                  std::int64_t tickNow);
// After an erase of the recorder: its memory free, no measurements listed.
void markCleared(NewHartwatchMultiInfo& record);

} // namespace hw2conf
