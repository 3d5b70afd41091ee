/*
 * Searches for recorders through the given driver interfaces but answers any read with a failed
 * outcome. The second-generation reader keeps the facts its latest detection found, while the
 * first-generation one builds them from the search's serial on request.
 */
#include "testsupport/SearchOnlyReaders.h"

#include "recorders/NewHartwatchDevice.h"
#include "recorders/reading/Hw2Detection.h"

namespace testsupport {

namespace {

reading::ReadOutcome failedRead() {
    reading::ReadOutcome outcome;
    outcome.errorFlag = true;
    return outcome;
}

} // namespace

DeviceSearchOutcome Hw2DetectionReader::detectDevice() {
    NewHartwatchDevice device(api_);
    const reading::Hw2Detection detection = reading::detectHw2Device(device);
    // Stored whatever the outcome; before the first detection facts() returns default-constructed
    // facts.
    facts_ = detection.facts;
    return detection.outcome;
}

reading::ReadOutcome Hw2DetectionReader::read(const reading::ReadRequest&) {
    return failedRead();
}

reading::RecorderFacts FirstGenerationSearchReader::facts() const {
    reading::RecorderFacts facts;
    facts.serial = search.serial();
    return facts;
}

reading::ReadOutcome FirstGenerationSearchReader::read(const reading::ReadRequest&) {
    return failedRead();
}

} // namespace testsupport
