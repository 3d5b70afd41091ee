/*
 * Converts between the HW2 driver's records and the program's own types, and back for clocks. A
 * measurement passes through in two steps: logFromInfo builds the log from its list entry, then
 * fillFromMeasurementData adds the downloaded series. That order matters, because the sample width
 * set in the first step decides which acceleration series the second one fills. The series sit
 * behind shared pointers, so what is done to one log's vectors is seen by its copies.
 */
#include "recorders/NewHartwatchRecords.h"

#include "recorders/HartwatchRecords.h"
#include "recorders/RecorderText.h"

#include <algorithm>
#include <chrono>

// The recorder's year byte counts from 2000, so 25 stands for 2025.
std::optional<TDateTime> clockToDateTime(const HW2_DeviceTime& clock) {
    return TDateTime::tryEncode(
        {2000 + clock.year, clock.mon, clock.mday, clock.hour, clock.min, clock.sec, 0});
}

HW2_DeviceTime dateTimeToClock(TDateTime value) {
    const DateTimeFields f = value.decode();
    HW2_DeviceTime clock{};
    // Only the years 2000 to 2255 fit this byte.
    clock.year = std::uint8_t(f.year - 2000);
    clock.mday = std::uint8_t(f.day);
    clock.mon = std::uint8_t(f.month);
    clock.hour = std::uint8_t(f.hour);
    clock.wday = std::uint8_t(dayOfWeek(value) - 1);
    clock.sec = std::uint8_t(f.second);
    clock.min = std::uint8_t(f.minute);
    return clock;
}

// Each byte is widened before it is shifted, and the lowest byte comes first. For 4 March 2025 at
// 5 o'clock the first number is 0x05030419: hour 5, month 3, day 4, year 25. The second number's
// top byte stays 0.
std::pair<int, int> packClock(const HW2_DeviceTime& clock) {
    const std::uint32_t low = std::uint32_t(clock.year) | std::uint32_t(clock.mday) << 8 |
                              std::uint32_t(clock.mon) << 16 | std::uint32_t(clock.hour) << 24;
    const std::uint32_t high =
        std::uint32_t(clock.wday) | std::uint32_t(clock.sec) << 8 | std::uint32_t(clock.min) << 16;
    return {int(low), int(high)};
}

// A plain cast would turn 200 into -56; clamping first gives 127.
std::int8_t clampAxis(std::int16_t value) {
    return std::int8_t(std::clamp<std::int16_t>(value, -128, 127));
}

std::optional<int> bcdValue(std::uint8_t byte) {
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    // 0x1A is refused here, since its low digit would be 10.
    if (high > 9 || low > 9)
        return std::nullopt;
    return high * 10 + low;
}

std::optional<NewHartwatchInfo> infoFromStatus(const HW2_DeviceStatus& status) {
    const auto minor = bcdValue(status.firmwareMinor);
    const auto major = bcdValue(status.firmwareMajor);
    const auto clock = clockToDateTime(status.deviceTime);
    if (!minor || !major || !clock)
        return std::nullopt;
    NewHartwatchInfo info;
    info.serial = fromRecorderText(status.deviceSerial, sizeof status.deviceSerial);
    info.firmwareMajor = *major;
    info.firmwareMinor = *minor;
    info.usageSeconds = status.usageSeconds;
    info.lifetimeMeasurements = int(status.lifetimeMeasurements);
    info.freeMemoryPercentage = status.freeMemoryPercentage;
    info.batteryLevel = status.batteryLevel;
    info.deviceClock = *clock;
    return info;
}

NewHartwatchLog logFromInfo(const HW2_MeasurementInfo& info) {
    NewHartwatchLog log;
    log.id = info.guid;
    log.start = clockToDateTime(info.startTime).value_or(TDateTime::encode(2000, 1, 1));
    // Date-times count in days, so 1/24 is one hour. With both clocks unreadable the log runs from
    // 00:00 to 01:00 on 2000-01-01.
    log.end = clockToDateTime(info.endTime).value_or(log.start + TDateTime(1.0 / 24.0));
    log.accInterval = accIntervalSeconds(info.accSampleIntervalUs);
    log.is14Bit = info.sampleWidth == 14;
    log.gRange = info.gRange;
    return log;
}

bool fillFromMeasurementData(const HW2_MeasurementData& data, NewHartwatchLog& log) {
    int beatCount = 0;
    const std::uint16_t* beats = hw2BeatIntervals(&data, &beatCount);
    // Checked before the log is touched, so a refused record leaves it as it was.
    if (beatCount < 0 || data.accCount < 0 || (data.accCount > 0 && data.accSamples == nullptr))
        return false;
    log.durationMs = 0;
    log.rr->clear();
    log.rr->reserve(std::size_t(beatCount));
    for (int i = 0; i < beatCount; ++i) {
        // Zero intervals are dropped, so the series can be shorter than beatCount: 800, 0, 810
        // gives two values and a duration of 1610 ms.
        if (beats[i] == 0)
            continue;
        log.rr->push_back(beats[i]);
        log.durationMs += beats[i];
    }
    const std::size_t samples = std::size_t(data.accCount);
    if (log.is14Bit) {
        log.acc16->reserve(samples);
        for (std::size_t i = 0; i < samples; ++i)
            log.acc16->push_back({data.accSamples[i].x, data.accSamples[i].y, data.accSamples[i].z});
    } else {
        log.acc8->reserve(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            const HW2_AccSample& s = data.accSamples[i];
            log.acc8->push_back({clampAxis(s.x), clampAxis(s.y), clampAxis(s.z)});
        }
    }
    return true;
}

void releaseSeries(NewHartwatchLog& log) {
    // New vectors replace the old ones; clearing the old ones in place would empty the series of
    // every copy that shares them.
    log.rr = std::make_shared<std::vector<std::uint16_t>>();
    log.acc8 = std::make_shared<std::vector<AccData8bit>>();
    log.acc16 = std::make_shared<std::vector<AccData16bit>>();
}

std::int64_t tickCount() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so two counts can be
    // subtracted, but one alone is not a time of day.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
