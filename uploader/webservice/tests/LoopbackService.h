#pragma once

#include "simulators/service/AnalysisService.h"
#include "simulators/service/ThrowAwayCertificates.h"
#include "webservice/WSApi.h"

#include <chrono>
#include <memory>
#include <string>

namespace wstest {

// The small data set the tests start from: account "demo"/"secret" (user 1, professional, UTC+2),
// account "plain"/"word" (user 2), persons 10 and 11, assessments 100 (person 10) and 101 (person
// 11, complete), group assessment 200, a reservation of "HW2-0042".
analysis::ServiceData sampleData();

// The process's certificates, made once.
const analysis::ThrowAwayCertificates& certificates();

// The facade's time-outs for calls that must succeed: far beyond what a loaded machine takes.
// A test that wants a time-out sets a short one for that call alone.
constexpr std::chrono::seconds patientTimeout{5};

// A loopback service with the sample data and a facade pointed at it with the demo account.
struct LoopbackService {
    explicit LoopbackService(bool https = false, const std::string& pem = {});
    analysis::AnalysisService service{sampleData()};
    WSApi api;
};

} // namespace wstest
