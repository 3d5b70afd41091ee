#pragma once

#include "recorders/HartwatchRecords.h"
#include "recorders/HmoorApi.h"
#include "recorders/Sleeper.h"

#include <functional>

// Every hmoordrv call of the program: the first-generation recorder that the driver has made
// current. Settings, log information and log data are retried up to 3 times with a one-second
// pause after each failure. The calls block; they run on whichever thread calls them.
class HartwatchDevice {
public:
    static constexpr int attempts = 3;
    static constexpr int retryPauseMs = 1000;

    explicit HartwatchDevice(HmoorApi& api = hmoorDriver(), Sleeper& sleeper = systemSleeper());
    virtual ~HartwatchDevice() = default;

    // Runs the driver's discovery again (closing and reopening the recorder ports) and returns
    // the number of recorders it found.
    int getDeviceCount();
    // A recorder was found and the first one is selected.
    bool findDevice();
    // True when read and the recorder's clock is a valid date.
    bool readSettings(HartwatchSettings& settings);
    bool writeSettings(const HartwatchSettings& settings);
    // Reads log number log.index (from 1) into log.
    bool readLog(HartwatchLog& log);
    bool removeMeasurements();

private:
    int withRetries(const std::function<int()>& call);

    HmoorApi& api_;
    Sleeper& sleeper_;
};
