#pragma once

#include "simulators/service/AnalysisService.h"
#include "webservice/WSApi.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace wstest {

// The small data set the tests start from: account "demo"/"secret" (user 1, professional, UTC+2),
// account "plain"/"word" (user 2), persons 10 and 11, assessments 100 (person 10) and 101 (person
// 11, complete), group assessment 200, a reservation of "HW2-0042".
analysis::ServiceData sampleData();

// A throw-away certificate authority and a server certificate for localhost and 127.0.0.1, made
// with the openssl program in a private temporary folder.
class TestCertificates {
public:
    TestCertificates();
    bool valid() const { return valid_; }
    std::string caFile() const;
    std::string serverPem() const;     // key and certificate, signed by the CA
    std::string otherHostPem() const;  // signed by the CA for "wrong.example" only
    std::string selfSignedPem() const; // localhost, signed by no known authority
    std::string expiredPem() const;    // signed by the CA, no longer valid

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// The process's certificates, made once.
const TestCertificates& certificates();

// A loopback service with the sample data and a facade pointed at it with the demo account.
struct LoopbackService {
    explicit LoopbackService(bool https = false, const std::string& pem = {});
    analysis::AnalysisService service{sampleData()};
    WSApi api;
};

} // namespace wstest
