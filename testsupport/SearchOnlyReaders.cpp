#include "recorders/reading/Hw2DetectionReader.h"

#include "recorders/NewHartwatchDevice.h"

namespace reading {

DeviceSearchOutcome Hw2DetectionReader::detectDevice() {
    NewHartwatchDevice device(api_);
    const Hw2Detection detection = detectHw2Device(device);
    facts_ = detection.facts;
    return detection.outcome;
}

ReadOutcome Hw2DetectionReader::read(const ReadRequest&) {
    ReadOutcome outcome;
    outcome.errorFlag = true;
    return outcome;
}

} // namespace reading
