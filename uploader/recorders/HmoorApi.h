#pragma once

#include "hmoordrv/hmoordrv.h"

// The hmoordrv calls the desktop program makes. The program goes through this interface so that
// tests can run the recorder classes over a fake as well as the library.
class HmoorApi {
public:
    virtual ~HmoorApi() = default;
    virtual int getDeviceCount(int* count) = 0;
    virtual int getDeviceSettings(DeviceSettingsBlock* block) = 0;
    virtual int setDeviceSettings(const DeviceSettingsBlock* block) = 0;
    virtual int getMeasurementInfo(int number, MeasurementInfoBlock* info) = 0;
    virtual int getMeasurementData(int number, void** buffer) = 0;
    virtual int removeMeasurements() = 0;
    virtual int selectDevice_Index(int index) = 0;
};

// The linked hmoordrv library.
HmoorApi& hmoorDriver();
