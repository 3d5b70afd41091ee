#pragma once

#include "HW2Driver/HW2Driver.h"
#include "records/IbiDataElement.h"
#include "recorders/NewHartwatchSettings.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One measurement of an HW2 recorder. Copies share the three series.
struct NewHartwatchLog {
    std::uint32_t id = 0;
    TDateTime start;
    TDateTime end;
    std::int64_t durationMs = 0; // sum of the RR values read; 0 until the measurement is read
    double accInterval = 0;      // seconds per accelerometer sample
    bool is14Bit = false;
    int gRange = 0;
    IBI_VECTOR rr = std::make_shared<std::vector<std::uint16_t>>();
    ACC_8BIT_VECTOR acc8 = std::make_shared<std::vector<AccData8bit>>();
    ACC_16BIT_VECTOR acc16 = std::make_shared<std::vector<AccData16bit>>();
};

// The status of one HW2 recorder.
struct NewHartwatchInfo {
    QString serial;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    std::uint32_t usageSeconds = 0;
    int lifetimeMeasurements = 0;
    int freeMemoryPercentage = 0;
    int batteryLevel = 0;
    TDateTime deviceClock;
};

// One connected recorder as a multi-device pass saw it.
struct NewHartwatchMultiInfo {
    int deviceIndex = 0;
    bool ok = false; // status, settings and measurement list were all read
    std::int64_t tickCount = 0;
    NewHartwatchInfo info;
    NewHartwatchSettings settings;
    std::vector<NewHartwatchLog> logs;
};

// Recorder clock <-> date-time. The weekday byte is not read; milliseconds are dropped.
std::optional<TDateTime> clockToDateTime(const HW2_DeviceTime& clock);
HW2_DeviceTime dateTimeToClock(TDateTime value);
// The clock's seven bytes as HW2_setDeviceTime takes them: bytes 0-3, then bytes 4-6.
std::pair<int, int> packClock(const HW2_DeviceTime& clock);

// A 16-bit axis value limited to the 8-bit range.
std::int8_t clampAxis(std::int16_t value);

// A binary-coded decimal byte as its decimal number (0x25 is 25); none when a digit is above 9.
std::optional<int> bcdValue(std::uint8_t byte);

// The status record as the program keeps it; none when the clock or a firmware byte does not
// convert.
std::optional<NewHartwatchInfo> infoFromStatus(const HW2_DeviceStatus& status);

// A log of the measurement list: start 2000-01-01 00:00 for an unreadable start clock, start plus
// one hour for an unreadable end clock, nothing read yet.
NewHartwatchLog logFromInfo(const HW2_MeasurementInfo& info);

// Fills a listed log from its downloaded data: the beat-to-beat intervals (the driver's second
// series) without zeros as RR, their sum as the duration, and the samples as 16-bit axes for a
// 14-bit log or clamped to 8 bits otherwise. False for a record whose counts have no arrays.
bool fillFromMeasurementData(const HW2_MeasurementData& data, NewHartwatchLog& log);

// Lets go of the log's three series, which stay with whatever shares them; the log keeps empty
// ones and the rest of its fields.
void releaseSeries(NewHartwatchLog& log);

// The monotonic system tick count in milliseconds.
std::int64_t tickCount();
