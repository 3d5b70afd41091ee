/*
 * Forwards each Hw2Api call unchanged to the HW2Driver library, results included, so judging a
 * return value is left to the caller. The library functions carry a prefix, which keeps them
 * distinct from the methods of the same purpose.
 */
#include "recorders/Hw2Api.h"

namespace {

class LinkedHw2Driver final : public Hw2Api {
public:
    int getDeviceCount() override { return HW2_getDeviceCount(); }
    int getDeviceStatus(int index, HW2_DeviceStatus* status) override {
        return HW2_getDeviceStatus(index, status);
    }
    // The library sets the caller's pointer to its list, and the caller hands that same pointer to
    // freeMeasurementInfos when done.
    int getMeasurementInfos(int index, HW2_MeasurementInfo** infos) override {
        return HW2_getMeasurementInfos(index, infos);
    }
    int freeMeasurementInfos(HW2_MeasurementInfo** infos) override { return HW2_freeMeasurementInfos(infos); }
    int getMeasurementData(int index, int measurementId, HW2_MeasurementData* data) override {
        return HW2_getMeasurementData(index, measurementId, data);
    }
    int freeMeasurementData(HW2_MeasurementData* data) override { return HW2_freeMeasurementData(data); }
    int getDeviceSettings(int index, HW2_DeviceSettings* settings) override {
        return HW2_getDeviceSettings(index, settings);
    }
    int setDeviceSettings(int index, const HW2_DeviceSettings* settings) override {
        return HW2_setDeviceSettings(index, settings);
    }
    // Takes the clock as two integers, which NewHartwatchDevice::setDeviceTime gets from
    // packClock.
    int setDeviceTime(int index, int timeLow, int timeHigh) override {
        return HW2_setDeviceTime(index, timeLow, timeHigh);
    }
    int setDefaultSettings(int index) override { return HW2_setDefaultSettings(index); }
    int deleteAllMeasurements(int index) override { return HW2_deleteAllMeasurements(index); }
};

} // namespace

Hw2Api& hw2Driver() {
    static LinkedHw2Driver driver;
    return driver;
}
