#pragma once

#include "HW2Driver/HW2Driver.h"

// The HW2Driver calls the desktop program makes, each by device index. The program goes through
// this interface so that tests can run the recorder classes over a fake as well as the library.
class Hw2Api {
public:
    virtual ~Hw2Api() = default;
    virtual int getDeviceCount() = 0;
    virtual int getDeviceStatus(int index, HW2_DeviceStatus* status) = 0;
    virtual int getMeasurementInfos(int index, HW2_MeasurementInfo** infos) = 0;
    virtual int freeMeasurementInfos(HW2_MeasurementInfo** infos) = 0;
    virtual int getMeasurementData(int index, int measurementId, HW2_MeasurementData* data) = 0;
    virtual int freeMeasurementData(HW2_MeasurementData* data) = 0;
    virtual int getDeviceSettings(int index, HW2_DeviceSettings* settings) = 0;
    virtual int setDeviceSettings(int index, const HW2_DeviceSettings* settings) = 0;
    virtual int setDeviceTime(int index, int timeLow, int timeHigh) = 0;
    virtual int setDefaultSettings(int index) = 0;
    virtual int deleteAllMeasurements(int index) = 0;
};

// The linked HW2Driver library.
Hw2Api& hw2Driver();
