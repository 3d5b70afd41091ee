#pragma once

#include "recorders/DeviceSearchOutcome.h"
#include "recorders/reading/ReaderWindows.h"

class NewHartwatchDevice;

// Reading recorders: whether an HW2 recorder is connected and what it holds, in single driver
// calls on the caller's thread. Several recorders count as found without reading any of them;
// with exactly one, its status and then its measurement count decide.
namespace reading {

struct Hw2Detection {
    DeviceSearchOutcome outcome = NoDeviceFound;
    // The status facts of the one recorder, and the number of recorders connected.
    RecorderFacts facts;
};

Hw2Detection detectHw2Device(NewHartwatchDevice& device);

} // namespace reading
