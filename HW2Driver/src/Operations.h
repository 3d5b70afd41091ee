#pragma once

#include "Devices.h"
#include "HW2Driver/HW2Driver.h"

#include <memory>

namespace hw2 {

// The device operations behind the exports. Each takes the recorder its export opened (null
// when it could not be opened), runs one command and closes the recorder when it returns.
using Device = std::unique_ptr<OpenedDevice>;

int getDeviceStatus(Device device, HW2_DeviceStatus* status);
int getMeasurementInfos(Device device, HW2_MeasurementInfo** infos);
int getMeasurementData(Device device, int measurementId, HW2_MeasurementData* data);
int getDeviceSettings(Device device, HW2_DeviceSettings* settings);
int setDeviceSettings(Device device, const HW2_DeviceSettings* settings);
int setDeviceTime(Device device, int timeLow, int timeHigh);
int setDefaultSettings(Device device);
int deleteAllMeasurements(Device device);
int deleteMeasurement(Device device, int measurementId);
int rebootDevice(Device device, int mode);
int formatDevice(Device device);

int getDeviceCount();
int getDeviceSerialNumbers(char* serials);
int freeMeasurementInfos(HW2_MeasurementInfo** infos);
int freeMeasurementData(HW2_MeasurementData* data);

} // namespace hw2
