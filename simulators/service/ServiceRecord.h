#pragma once

#include "simulators/service/AnalysisService.h"

#include <string>
#include <vector>

namespace analysis {

// Writes what the service was asked and what it stored, as JSON for tests in other languages:
// {"requests": [{"operation", "userName", "authenticated", "body"}],
//  "measurements": [{"measurementId", "userId", "assessmentId", "deviceName", "deviceMajorVersion",
//                    "startTimeTz", "rr", "series"}]}
// (assessmentId null when none; series: the decoded series' types). False when it cannot write.
bool writeServiceRecord(const std::string& path, const std::vector<RecordedRequest>& requests,
                        const ServiceData& data);

} // namespace analysis
