/*
 * Builds simulated recorders from a line-based text description, or a standard set of them from a
 * few counts. loadConfig turns each line into a Line, which splits it into a keyword and settings,
 * and passes it to the function for that keyword. A recorder line makes its recorder the current
 * one, and the measurement and faults lines after it apply to that one, so order matters. Errors
 * leave as ConfigError with the line number; what earlier lines added to the simulator stays
 * there.
 */
#include "Config.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace hw2sim {

namespace {

// One line of the description, split at white space. A word with '=' becomes a key and its value,
// a word without it a key with an empty value; a repeated key keeps its last value. Numbers are
// parsed when they are asked for, so a bad one is reported at that point.
class Line {
public:
    Line(int number, const std::string& text) : number_(number) {
        std::istringstream words(text);
        words >> keyword_;
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos) {
                // The first bare word of a recorder line is its id, even after settings. A second
                // one becomes a key, which expectOnly then refuses.
                if (keyword_ == "recorder" && id_.empty()) {
                    id_ = word;
                } else {
                    values_[word] = "";
                }
            } else {
                values_[word.substr(0, eq)] = word.substr(eq + 1);
            }
        }
    }

    const std::string& keyword() const { return keyword_; }
    const std::string& id() const { return id_; }

    [[noreturn]] void fail(const std::string& what) const {
        throw ConfigError("line " + std::to_string(number_) + ": " + what);
    }

    // True whatever the value is: "endless-list=0" counts as present.
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    // The fallback stands in for a missing key only. A key with an empty value fails in parse.
    long number(const std::string& key, long fallback) const {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : parse(key, it->second);
    }

    // Splits at commas: "refuse=0x35,0x37" gives 53 and 55. A missing key or an empty value gives
    // an empty list.
    std::vector<long> numbers(const std::string& key) const {
        std::vector<long> out;
        const auto it = values_.find(key);
        if (it != values_.end()) {
            std::istringstream parts(it->second);
            std::string part;
            while (std::getline(parts, part, ',')) {
                out.push_back(parse(key, part));
            }
        }
        return out;
    }

    std::string text(const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second;
    }

    // Turns a misspelt key into an error, where the lookups above would quietly use their
    // fallback. Each apply function calls it before reading its settings.
    void expectOnly(std::initializer_list<const char*> keys) const {
        for (const auto& entry : values_) {
            const auto& key = entry.first;
            if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
                keys.end()) {
                fail("unknown setting '" + key + "'");
            }
        }
    }

private:
    long parse(const std::string& key, const std::string& value) const {
        long result = 0;
        // from_chars doesn't accept the "0x" prefix itself, so it is skipped here: "0x1F" is
        // parsed from "1F" and gives 31.
        const bool hex = value.rfind("0x", 0) == 0;
        const char* first = value.data() + (hex ? 2 : 0);
        const auto [end, error] = std::from_chars(first, value.data() + value.size(), result, hex ? 16 : 10);
        // Refuses an empty value, trailing characters and numbers too large for long.
        if (error != std::errc() || end != value.data() + value.size() || first == end) {
            fail("'" + key + "' needs a number, not '" + value + "'");
        }
        return result;
    }

    int number_;
    std::string keyword_;
    std::string id_;
    std::map<std::string, std::string> values_;
};

// "2024-03-05T09:00:00" as the recorder's clock.
HW2_DeviceTime parseTime(const Line& line, const std::string& text) {
    int y, mo, d, h, mi, s;
    // The clock keeps the year as one byte counted from 2000, hence the range 2000 to 2255.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 2000 ||
        y > 2255) {
        line.fail("times are written 2024-03-05T09:00:00");
    }
    // Weekday by Sakamoto's rule.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as part of the previous year, so that a leap day comes at the end
    // of the counted year.
    const int yy = mo < 3 ? y - 1 : y;
    // 0 is Sunday. For 2024-03-05 the sum is 2024 + 506 - 20 + 5 + 2 + 5 = 2522, which leaves 2, a
    // Tuesday.
    const int wday = (yy + yy / 4 - yy / 100 + yy / 400 + offsets[(mo - 1) % 12] + d) % 7;
    // The values are matched by position: year, day, month, hour, weekday, second, minute. Day
    // comes before month and second before minute.
    return HW2_DeviceTime{static_cast<uint8_t>(y - 2000), static_cast<uint8_t>(d),
                          static_cast<uint8_t>(mo),       static_cast<uint8_t>(h),
                          static_cast<uint8_t>(wday),     static_cast<uint8_t>(s),
                          static_cast<uint8_t>(mi)};
}

void applyRecorder(const Line& line, Recorder& recorder) {
    line.expectOnly({"battery", "free", "total", "usage", "lifetime", "firmware", "clock"});
    // Starting from the present status keeps the fields that the line doesn't name.
    StatusFields status = recorder.status();
    status.batteryLevel = static_cast<uint8_t>(line.number("battery", status.batteryLevel));
    status.freeMemory = static_cast<uint16_t>(line.number("free", status.freeMemory));
    status.totalMemory = static_cast<uint16_t>(line.number("total", status.totalMemory));
    status.usageSeconds = static_cast<uint32_t>(line.number("usage", status.usageSeconds));
    status.lifetimeMeasurements = static_cast<uint16_t>(line.number("lifetime", status.lifetimeMeasurements));
    if (line.has("firmware")) {
        int major = 0, minor = 0;
        if (std::sscanf(line.text("firmware").c_str(), "%d.%d", &major, &minor) != 2) {
            line.fail("firmware is written major.minor, for example 1.25");
        }
        // Each version number is stored as two decimal digits, one per half byte: 1.25 becomes
        // 0x01 and 0x25, and 1.5 becomes 0x01 and 0x05.
        status.firmwareMajor = static_cast<uint8_t>((major / 10 % 10) << 4 | major % 10);
        status.firmwareMinor = static_cast<uint8_t>((minor / 10 % 10) << 4 | minor % 10);
    }
    recorder.setStatus(status);
    if (line.has("clock")) {
        recorder.setClock(parseTime(line, line.text("clock")));
    }
}

void applyMeasurement(const Line& line, Recorder& recorder) {
    line.expectOnly({"id", "beats", "rr", "interval", "width", "drift", "samples", "grange", "start", "end",
                     "shape", "seed", "ends-before-start"});
    if (!line.has("id")) {
        line.fail("a measurement needs an id");
    }
    RecordingPlan plan;
    plan.beats = static_cast<int>(line.number("beats", plan.beats));
    plan.meanRrMs = static_cast<int>(line.number("rr", plan.meanRrMs));
    plan.sampleIntervalUs = static_cast<uint32_t>(line.number("interval", plan.sampleIntervalUs));
    // Any width other than 14 means 8-bit samples.
    plan.fourteenBit = line.number("width", 8) == 14;
    plan.driftPpm = static_cast<int>(line.number("drift", 0));
    plan.withSamples = line.text("samples") != "no";
    if (line.has("shape")) {
        const std::string shape = line.text("shape");
        if (shape == "irregular") {
            plan.shape = RecordingShape::Irregular;
        } else if (shape == "noisy") {
            plan.shape = RecordingShape::Noisy;
        } else if (shape != "regular") {
            // "regular" is accepted by name and leaves the plan's shape as it was.
            line.fail("shape is regular, irregular or noisy");
        }
    }
    plan.seed = static_cast<uint32_t>(line.number("seed", plan.seed));
    // The records are generated in this call, so every plan field must be set before it. The
    // fields set on m below don't influence the records.
    Measurement m = makeMeasurement(static_cast<uint32_t>(line.number("id", 0)), plan);
    m.gRangeCode = static_cast<uint8_t>(line.number("grange", 0));
    if (line.has("start")) {
        m.start = parseTime(line, line.text("start"));
    }
    if (line.has("end")) {
        m.end = parseTime(line, line.text("end"));
    }
    // The program cannot load a log that ends before it starts: such a log is made only on request,
    // to show how the program lists it.
    const auto chronological = [](const HW2_DeviceTime& t) {
        return std::array<int, 6>{t.year, t.mon, t.mday, t.hour, t.min, t.sec};
    };
    // Strictly earlier: equal times don't count as ending before the start, and the check for
    // ordinary logs below refuses them as well. Equal times are therefore refused with and without
    // ends-before-start.
    const bool endsBeforeStart = chronological(m.end) < chronological(m.start);
    if (line.has("ends-before-start") && !endsBeforeStart) {
        line.fail("ends-before-start needs an end= before its start=");
    }
    if (!line.has("ends-before-start") && chronological(m.end) <= chronological(m.start)) {
        line.fail("the measurement ends before it starts: give an end= after its start= (the default end "
                  "is 2024-01-01T09:00:00), or add ends-before-start for such a log");
    }
    recorder.addMeasurement(std::move(m));
}

void applyFaults(const Line& line, Recorder& recorder) {
    line.expectOnly({"stall", "refuse", "oversized-length", "settings-wrong-first-byte", "endless-list",
                     "omit-end-block", "cut-stream", "refuse-open", "blocks-per-read", "end-block-own-read",
                     "full-end-block"});
    // Begins with the faults already set, so several faults lines for one recorder add up.
    Faults f = recorder.faults();
    if (line.has("stall")) {
        f.stallOn = static_cast<uint8_t>(line.number("stall", 0));
    }
    for (long command : line.numbers("refuse")) {
        f.refuse.insert(static_cast<uint8_t>(command));
    }
    // These switches can be turned on by a line but not off again, since |= keeps an earlier true
    // and has() ignores the value.
    f.oversizedLength |= line.has("oversized-length");
    f.settingsWrongFirstByte |= line.has("settings-wrong-first-byte");
    f.endlessList |= line.has("endless-list");
    f.omitEndBlock |= line.has("omit-end-block");
    f.refuseOpen |= line.has("refuse-open");
    f.endBlockInOwnRead |= line.has("end-block-own-read");
    f.fullLengthEndBlock |= line.has("full-end-block");
    f.cutStreamAfterBlocks = static_cast<int>(line.number("cut-stream", f.cutStreamAfterBlocks));
    f.blocksPerRead = static_cast<int>(line.number("blocks-per-read", f.blocksPerRead));
    recorder.setFaults(f);
}

} // namespace

void loadConfig(std::istream& text, Simulator& simulator) {
    // Remains set across device lines, so a measurement after a foreign device still goes to the
    // last recorder.
    std::shared_ptr<Recorder> current;
    std::string raw;
    for (int number = 1; std::getline(text, raw); ++number) {
        // A '#' anywhere starts a comment. Blank lines are counted too, so the number in an error
        // matches the line in the file.
        const Line line(number, raw.substr(0, raw.find('#')));
        if (line.keyword().empty()) {
            continue;
        }
        if (line.keyword() == "recorder") {
            if (line.id().empty()) {
                line.fail("a recorder needs an instance id");
            }
            // The recorder is added before its settings are applied, so it stays in the simulator
            // if one of them is refused.
            current = simulator.addRecorder(line.id());
            applyRecorder(line, *current);
        } else if (line.keyword() == "device") {
            line.expectOnly({"vid", "pid", "id"});
            simulator.addForeignDevice(static_cast<uint16_t>(line.number("vid", 0)),
                                       static_cast<uint16_t>(line.number("pid", 0)), line.text("id"));
        } else if (line.keyword() == "measurement" || line.keyword() == "faults") {
            if (!current) {
                line.fail("'" + line.keyword() + "' before any recorder");
            }
            line.keyword() == "measurement" ? applyMeasurement(line, *current) : applyFaults(line, *current);
        } else {
            line.fail("unknown line '" + line.keyword() + "'");
        }
    }
}

void addStandardRecorders(Simulator& simulator, int recorders, int measurements, int beats) {
    for (int r = 1; r <= recorders; ++r) {
        char id[24];
        // Gives twelve characters for numbers up to 999999, which is as much of the id as the
        // status reply has room for.
        std::snprintf(id, sizeof id, "HW2SIM%06d", r);
        auto recorder = simulator.addRecorder(id);
        for (int m = 1; m <= measurements; ++m) {
            RecordingPlan plan;
            plan.beats = beats;
            plan.fourteenBit = m % 2 == 0;
            // Recorder 2 has ids from 2001 on. Ids differ between recorders as long as each has at
            // most 1000 measurements.
            recorder->addMeasurement(makeMeasurement(static_cast<uint32_t>(r * 1000 + m), plan));
        }
    }
}

} // namespace hw2sim
