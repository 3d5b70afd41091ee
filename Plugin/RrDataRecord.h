#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plugin {

struct AccData8bit {
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::int8_t z = 0;
};

struct AccData16bit {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
};

// One measurement as read from a recorder, or several joined. A copy shares the three series.
struct RrDataRecord {
    std::int64_t startTime = 0; // ms since 1970-01-01 UTC, as the page gave it
    std::int64_t duration = 0;  // ms, the sum of the RR values
    bool accDataIs16bit = false;
    std::int32_t accGScale = 0;
    double accSampling = 0; // seconds between two samples
    std::shared_ptr<std::vector<std::uint16_t>> rr = std::make_shared<std::vector<std::uint16_t>>();
    std::shared_ptr<std::vector<AccData8bit>> acc8 = std::make_shared<std::vector<AccData8bit>>();
    std::shared_ptr<std::vector<AccData16bit>> acc16 = std::make_shared<std::vector<AccData16bit>>();

    bool hasAccData() const { return !acc8->empty() || !acc16->empty(); }
    std::size_t sampleCount() const { return accDataIs16bit ? acc16->size() : acc8->size(); }
};

} // namespace plugin
