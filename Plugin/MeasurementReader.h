#pragma once

#include "Plugin/RrDataRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plugin {

// One measurement the page asks for: the recorder's id for it and the start the page gives it.
struct MeasurementRequest {
    std::int32_t guid = 0;
    std::int64_t startTime = 0;
};

// Reads every listed measurement whose id a request names, in request order, one record each:
// its beat intervals without zeros, its samples (8-bit ones clamped to -128..127). Fails, with
// `records` as far as read, when the recorder cannot be listed, a request names no listed
// measurement, a download or a release fails, or the records would hold more than `maxValues`
// values (RR intervals and samples together); `valuesRead` counts what was read.
bool readMeasurements(const std::vector<MeasurementRequest>& requests, const std::string& driverId,
                      std::vector<RrDataRecord>& records, std::size_t maxValues, std::size_t& valuesRead);

} // namespace plugin
