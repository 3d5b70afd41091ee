#pragma once

#include "webservice/ServiceFailure.h"

#include <string>

// What the SOAP layer reported about a failed exchange, read from its context once the call ended.
struct TransportReport {
    int status = 0;             // the call's gSOAP status
    int errnum = 0;             // the system error behind a socket failure; 0 for a time-out
    std::string fault;          // the fault string (gSOAP puts its own failure text there)
    std::string detail;         // the fault detail (names the step that failed)
    int verifyError = 0;        // the first certificate verification error of the handshake, 0 when none
    bool readStalled = false;   // the last read gave up on an open, silent connection
    std::string proxyHost = {}; // the proxy the call went through; empty when none
    int proxyPort = 0;
};

// The user-facing cause of a failed exchange with host:port (or with the proxy, when that is what
// refused).
ServiceFailure classifyTransportFailure(const TransportReport& report, const QString& host, int port);

// The certificate problem behind an OpenSSL verification error.
CertificateProblem certificateProblem(int verifyError);
