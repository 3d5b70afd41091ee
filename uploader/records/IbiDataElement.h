#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <memory>
#include <vector>

// One three-axis accelerometer sample with 8-bit axes, in the order x, y, z.
struct AccData8bit {
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::int8_t z = 0;

    friend bool operator==(const AccData8bit&, const AccData8bit&) = default;
};

// One three-axis accelerometer sample with 16-bit axes (the HW2 recorder's 14-bit samples live
// here), in the order x, y, z.
struct AccData16bit {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    friend bool operator==(const AccData16bit&, const AccData16bit&) = default;
};

// Sample series. Every holder shares one array through its pointer; the last holder frees it.
using IBI_VECTOR = std::shared_ptr<std::vector<std::uint16_t>>;
using MISC_VECTOR = std::shared_ptr<std::vector<double>>;
using ACC_8BIT_VECTOR = std::shared_ptr<std::vector<AccData8bit>>;
using ACC_16BIT_VECTOR = std::shared_ptr<std::vector<AccData16bit>>;

// One measurement log. Copies share the six series with their source; a default-constructed log
// has six empty series of its own. Builders keep these invariants:
// - duration is the sum of rr, each gap filler (65535) counted as 65535 ms;
// - no series pointer is null; a channel's interval means something only while its series has
//   samples;
// - at most one accelerometer series has samples, the one acc16bit names, and gScale and
//   accInterval describe it.
struct IbiDataElement {
    static constexpr std::uint16_t gapFiller = 65535;

    IbiDataElement();

    TDateTime start;
    std::int64_t duration = 0; // ms
    IBI_VECTOR rr;
    double speedInterval = 0; // seconds per sample
    MISC_VECTOR speed;
    double altitudeInterval = 0;
    MISC_VECTOR altitude;
    double cadenceInterval = 0;
    MISC_VECTOR cadence;
    bool acc16bit = false;
    std::int32_t gScale = 0;
    double accInterval = 0; // seconds per sample
    ACC_8BIT_VECTOR acc8Samples;
    ACC_16BIT_VECTOR acc16Samples;
};

// The one conversion of a recorder's accelerometer sample period to seconds, used by every
// builder so that merging (which compares intervals exactly) sees equal values for equal periods.
double accIntervalSeconds(std::uint32_t microseconds);

// Sum of an RR series in milliseconds.
std::int64_t rrSum(const std::vector<std::uint16_t>& rr);
