/*
 * Turns "key=value" text into the state and the faults of a simulated recorder. applySetting
 * splits one setting, picks its target by the key and parses the value with the helpers above it;
 * applyConfigFile passes the lines of a file through the same function. Settings act in the order
 * given: most keys overwrite the earlier value, while measurements, ignored commands, replies and
 * refusals accumulate. A failure is reported as false with a message in error, and what was
 * applied before it stays applied.
 */
#include "simulators/hmoor/SimConfig.h"

#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace hmoorsim {

namespace {

// The whole text must be one decimal number: "", " 5", "+5" and "12x" are refused. For "12x" value
// already holds 12 when false is returned.
bool toInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Two digits per field, so field i starts at character 2 * i and the year is characters 12 and 13.
// Fields before a bad pair are already stored when this returns false.
bool toClock(const std::string& text, ClockFields& clock) {
    if (text.size() != 14)
        return false;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (!toInt(text.substr(2 * i, 2), clock[i]))
            return false;
    }
    return true;
}

// Year, month, day, hour, minute, second: ordered as time runs.
std::array<int, 6> chronological(const ClockFields& clock) {
    // ClockFields itself would compare seconds first, so it can't order two moments. {3, 5, 9, 2,
    // 3, 1, 14} becomes {14, 3, 2, 9, 5, 3}; the weekday is left out.
    return {clock[6], clock[4], clock[3], clock[2], clock[1], clock[0]};
}

// "<start 14 digits> <end 14 digits> <rr,rr,...>" or "... random:<count>"; an end of all zeros
// is a measurement without an end, any other end comes after the start.
bool toMeasurement(const std::string& text, Measurement& measurement, std::string& error) {
    std::istringstream in(text);
    std::string start, end, values;
    // error stays empty on this path, so applySetting supplies its general "bad value" message.
    if (!(in >> start >> end >> values) || !toClock(start, measurement.start) ||
        !toClock(end, measurement.end))
        return false;
    // Equal clocks are refused too, since the comparison is <=.
    if (measurement.end != ClockFields{} &&
        chronological(measurement.end) <= chronological(measurement.start)) {
        error = "measurement '" + text + "' ends before it starts (the end clock comes second)";
        return false;
    }
    std::vector<std::uint16_t> intervals;
    int count = 0;
    if (values.rfind("random:", 0) == 0) {
        if (!toInt(values.substr(7), count) || count < 0)
            return false;
        // The fixed seed gives the same intervals for the same count on every run.
        std::uint32_t seed = 12345;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The upper half of the seed modulo 400 gives intervals from 600 to 999.
            intervals.push_back(static_cast<std::uint16_t>(600 + (seed >> 16) % 400));
        }
    } else {
        std::istringstream list(values);
        std::string item;
        while (std::getline(list, item, ',')) {
            int value = 0;
            // The range is checked before the cast, which would otherwise wrap 65536 to 0. An
            // empty item, as in "800,,810", fails in toInt.
            if (!toInt(item, value) || value < 0 || value > 65535)
                return false;
            intervals.push_back(static_cast<std::uint16_t>(value));
        }
    }
    measurement.data = rrData(intervals);
    return true;
}

const std::map<std::string, char> kIntegerKeys = {
    {"battery-alarm-limit", '3'}, {"memory-alarm-limit", '4'}, {"item5", '5'},         {"battery-alarm", '6'},
    {"memory-alarm", '7'},        {"shutdown-minutes", '9'},   {"battery-level", 'B'}, {"free-memory", 'M'},
};

} // namespace

// The split is at the first '=', so a value may contain more of them. A setting without '=' gets
// an empty value, which switches on "silent", "paced" and "log" because only "0" switches them
// off. The caller must pass an empty error.
bool applySetting(SimConfig& config, const std::string& setting, std::string& error) {
    const std::size_t equals = setting.find('=');
    const std::string key = setting.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
    RecorderState& state = config.state;
    Faults& faults = config.faults;
    int number = 0;
    bool ok = true;
    if (key == "serial")
        ok = toInt(value, state.serialNumber) && state.serialNumber >= 0 && state.serialNumber <= 999999;
    else if (key == "user-name")
        state.userName = value;
    else if (key == "time-zone")
        state.timeZone = value;
    else if (kIntegerKeys.count(key) != 0)
        ok = toInt(value, number) && (state.integers[kIntegerKeys.at(key)] = number, true);
    else if (key == "clock")
        ok = toClock(value, state.clock);
    else if (key == "measurement") {
        Measurement measurement;
        ok = toMeasurement(value, measurement, error);
        // toMeasurement has already written a more exact message here, which the general one below
        // must not replace.
        if (!error.empty())
            return false;
        if (ok)
            state.measurements.push_back(std::move(measurement));
    } else if (key == "marker-delay-ms")
        ok = toInt(value, faults.markerDelayMs);
    else if (key == "reply-delay-ms")
        ok = toInt(value, faults.replyDelayMs);
    else if (key == "body-pauses")
        ok = toInt(value, faults.bodyPauses);
    else if (key == "pause-ms")
        ok = toInt(value, faults.pauseMs);
    else if (key == "noise")
        faults.noise = value;
    else if (key == "data-header")
        faults.dataHeader = value;
    else if (key == "data-trailer")
        faults.dataTrailer = value;
    else if (key == "silent")
        faults.silent = value != "0";
    else if (key == "paced")
        faults.pacedAtLinkRate = value != "0";
    else if (key == "ignore")
        faults.ignoredCommands.insert(value);
    else if (key == "reply") {
        // Only the first colon separates command and body: "CG1:1:Anna" answers CG1 with "1:Anna".
        const std::size_t colon = value.find(':');
        ok = colon != std::string::npos;
        if (ok)
            faults.replyBodies[value.substr(0, colon)] = value.substr(colon + 1);
    } else if (key == "refuse") {
        // The item and its verdict: "32" makes writes to item 3 answer with verdict 2.
        ok = value.size() == 2;
        if (ok)
            faults.refusals[value[0]] = value[1];
    } else if (key == "log")
        config.logCommands = value != "0";
    else {
        error = "unknown setting '" + key + "'";
        return false;
    }
    if (!ok)
        error = "bad value for '" + key + "': '" + value + "'";
    return ok;
}

bool applyConfigFile(SimConfig& config, const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // '#' marks a comment only as the first character; later in a line it belongs to the
        // value.
        if (line.empty() || line[0] == '#')
            continue;
        if (!applySetting(config, line, error))
            return false;
    }
    return true;
}

} // namespace hmoorsim
