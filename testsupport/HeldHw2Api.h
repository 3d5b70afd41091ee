#pragma once

#include "recorders/Hw2Api.h"
#include "testsupport/Gate.h"

#include <atomic>

namespace testsupport {

// The linked HW2Driver, whose erase can be held: once holdErase() was called, an erase waits at
// the gate until the test opens it and then fails without reaching the recorder, as a recorder
// that never answers would hold a driver without a time-out. So a program that waits for it
// waits until the gate's limit, longer than any test waits for anything else.
class HeldHw2Api : public Hw2Api {
public:
    void holdErase(Gate& gate) { erase_ = &gate; }
    // Whether a held erase was let go by the gate's limit rather than by the test.
    bool eraseReleasedByTheLimit() const { return releasedByTheLimit_; }

    int getDeviceCount() override { return driver().getDeviceCount(); }
    int getDeviceStatus(int index, HW2_DeviceStatus* status) override {
        return driver().getDeviceStatus(index, status);
    }
    int getMeasurementInfos(int index, HW2_MeasurementInfo** infos) override {
        return driver().getMeasurementInfos(index, infos);
    }
    int freeMeasurementInfos(HW2_MeasurementInfo** infos) override {
        return driver().freeMeasurementInfos(infos);
    }
    int getMeasurementData(int index, int measurementId, HW2_MeasurementData* data) override {
        return driver().getMeasurementData(index, measurementId, data);
    }
    int freeMeasurementData(HW2_MeasurementData* data) override { return driver().freeMeasurementData(data); }
    int getDeviceSettings(int index, HW2_DeviceSettings* settings) override {
        return driver().getDeviceSettings(index, settings);
    }
    int setDeviceSettings(int index, const HW2_DeviceSettings* settings) override {
        return driver().setDeviceSettings(index, settings);
    }
    int setDeviceTime(int index, int timeLow, int timeHigh) override {
        return driver().setDeviceTime(index, timeLow, timeHigh);
    }
    int setDefaultSettings(int index) override { return driver().setDefaultSettings(index); }
    int deleteAllMeasurements(int index) override {
        Gate* gate = erase_;
        if (!gate)
            return driver().deleteAllMeasurements(index);
        releasedByTheLimit_ = !gate->pass();
        return 0;
    }

private:
    static Hw2Api& driver() { return hw2Driver(); }

    std::atomic<Gate*> erase_{nullptr};
    std::atomic<bool> releasedByTheLimit_{false};
};

} // namespace testsupport
