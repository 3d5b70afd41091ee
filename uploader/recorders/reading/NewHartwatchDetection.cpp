/*
 * Settles zero or several recorders by the count alone, and asks only a single recorder for its
 * status and then its number of measurements.
 */
#include "recorders/reading/NewHartwatchDetection.h"

NewHartwatchDetection detectNewHartwatch(NewHartwatchDevice& device) {
    NewHartwatchDetection detection;
    detection.deviceCount = device.getDeviceCount();
    if (detection.deviceCount != 1) {
        detection.outcome = detection.deviceCount < 2 ? NoDeviceFound : MeasurementsFound;
        return detection;
    }
    NewHartwatchInfo info;
    if (!device.getDeviceStatus(0, info)) {
        detection.outcome = SearchFailed;
        return detection;
    }
    detection.info = info;
    const int count = device.getMeasurementCount(0);
    // A negative count ends as SearchFailed even though info is already filled by then.
    detection.outcome = count < 0 ? SearchFailed : count == 0 ? NoMeasurements : MeasurementsFound;
    return detection;
}
