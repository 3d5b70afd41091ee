#pragma once

#include "simulators/service/AnalysisService.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"
#include "webservice/WSApi.h"

#include <string>

namespace testsupport {

// A loopback analysis service with the sample data, and a facade pointed at it with the demo
// account; over HTTPS with the given key and certificate (by default the test certificates' server).
struct LoopbackService {
    explicit LoopbackService(bool https = false, const std::string& pem = {});
    analysis::AnalysisService service{sampleServiceData()};
    WSApi api;
};

} // namespace testsupport
