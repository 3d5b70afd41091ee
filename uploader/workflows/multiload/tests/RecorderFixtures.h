#pragma once

#include "testsupport/SimulatedRecorders.h"
#include "workflows/multiload/RecorderLoadItem.h"

#include <algorithm>

// Loading several recorders at once: the logs the suites put on simulated recorders, all on
// 2024-03-05, and the run items that choose them.
namespace multiloadtest {

// year, month, day, hour, weekday, second, minute as the recorder keeps them
inline HW2_DeviceTime clock(int hour, int minute, int second = 0) {
    return HW2_DeviceTime{24, 5, 3, std::uint8_t(hour), 2, std::uint8_t(second), std::uint8_t(minute)};
}

inline TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2024, 3, 5, hour, minute, second);
}

// About beats x 800 ms of beats from the listed start, listed as an hour long; 14-bit or 8-bit
// samples.
inline hw2sim::Measurement measurement(std::uint32_t id, int hour, int minute = 0, int second = 0,
                                       int beats = 200, bool fourteenBit = true) {
    hw2sim::RecordingPlan plan;
    plan.beats = beats;
    plan.fourteenBit = fourteenBit;
    hw2sim::Measurement m = hw2sim::makeMeasurement(id, plan);
    m.start = clock(hour, minute, second);
    m.end = clock(hour + 1, minute, second);
    return m;
}

// The RR values the program takes from such a log.
inline std::vector<std::uint16_t> beatsOf(const hw2sim::Measurement& m) {
    std::vector<std::uint16_t> values = m.expected.beats;
    std::erase(values, 0);
    return values;
}

// An item for the person (and assessment) with the recorder's status as the simulator reports it.
inline RecorderLoadItem item(const QString& serial, std::vector<SelectedLog> logs, std::int64_t userId = 0,
                             std::int64_t assessmentId = 0) {
    RecorderLoadItem i;
    i.serial = serial;
    i.firmwareMajor = 1;
    i.firmwareMinor = 25;
    i.usageSeconds = 36000;
    i.lifetimeMeasurements = 12;
    i.personName = "Person " + QString::number(userId);
    i.userId = userId;
    i.assessmentId = assessmentId;
    i.selectedLogs = std::move(logs);
    return i;
}

} // namespace multiloadtest
