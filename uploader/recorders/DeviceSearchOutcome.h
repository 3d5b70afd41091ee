#pragma once

// What a recorder search found.
enum DeviceSearchOutcome : int {
    SearchFailed = 0,
    NoMeasurements = 1,
    MeasurementsFound = 2,
    NoDeviceFound = 3,
};
