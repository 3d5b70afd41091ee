#pragma once

#include "simulators/service/AnalysisService.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"
#include "webservice/WSApi.h"

#include <QStringList>
#include <chrono>
#include <string>

namespace testsupport {

// A loopback analysis service with the sample data, and a facade pointed at it with the demo
// account; over HTTPS with the given key and certificate (by default the test certificates' server)
// and TLS versions.
// The facade keeps its own time-outs: a test that wants a time-out sets a short one for the rows
// that test it alone. Its connect seam is set: it opens loopback connections only.
struct LoopbackService {
    explicit LoopbackService(bool https = false, const std::string& pem = {},
                             analysis::ServiceOptions::TlsVersions tlsVersions = {});
    // The operations of the recorded requests, in the order they came.
    QStringList operations() const;
    // For the rows about a service that never answers: the facade gives up on an answer after
    // 300 ms, while a connection and its handshake keep the facade's own time-out, which a loaded
    // machine may need.
    void giveUpOnAnswersSoon();
    analysis::AnalysisService service{sampleServiceData()};
    WSApi api;
};

} // namespace testsupport
