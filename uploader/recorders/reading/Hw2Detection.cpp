/*
 * Settles the search outcome step by step, leaving at the first answer: the number of recorders,
 * then the status of a single one, then its measurement count. Facts gathered before a failure
 * stay in the result.
 */
#include "recorders/reading/Hw2Detection.h"

#include "recorders/NewHartwatchDevice.h"

namespace reading {

Hw2Detection detectHw2Device(NewHartwatchDevice& device) {
    Hw2Detection detection;
    const int count = device.getDeviceCount();
    // A negative count is stored as 0 and ends below as NoDeviceFound.
    detection.facts.deviceCount = count > 0 ? count : 0;
    if (count >= 2) {
        detection.outcome = MeasurementsFound;
        return detection;
    }
    if (count != 1) {
        detection.outcome = NoDeviceFound;
        return detection;
    }
    NewHartwatchInfo status;
    // Index 0 is the one recorder, as the count is exactly 1 here.
    if (!device.getDeviceStatus(0, status)) {
        detection.outcome = SearchFailed;
        return detection;
    }
    detection.facts.serial = status.serial;
    detection.facts.majorVersion = status.firmwareMajor;
    detection.facts.minorVersion = status.firmwareMinor;
    detection.facts.usageSeconds = status.usageSeconds;
    detection.facts.lifetimeMeasurements = status.lifetimeMeasurements;
    const int measurements = device.getMeasurementCount(0);
    if (measurements < 0)
        detection.outcome = SearchFailed;
    else
        detection.outcome = measurements == 0 ? NoMeasurements : MeasurementsFound;
    return detection;
}

} // namespace reading
