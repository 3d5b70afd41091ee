#pragma once

#include "recorders/DeviceSearchOutcome.h"
#include "recorders/NewHartwatchDevice.h"

#include <optional>

// Recorder reading: what a search for one connected HW2 recorder found.
struct NewHartwatchDetection {
    DeviceSearchOutcome outcome = NoDeviceFound;
    int deviceCount = 0;
    // The status of the one recorder, when there was exactly one and it answered.
    std::optional<NewHartwatchInfo> info;
};

// Counts the recorders; several count as found without reading any of them. With exactly one,
// reads its status and the number of its measurements (at driver position 0).
NewHartwatchDetection detectNewHartwatch(NewHartwatchDevice& device);
