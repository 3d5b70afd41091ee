/*
 * Turns the raw report of a failed exchange into one cause for the user. The evidence is weighed
 * in a fixed order: a recorded certificate error wins, then a proxy's demand for credentials, then
 * the gSOAP status. Where a status covers several causes, the system error number and the words in
 * the fault and detail texts decide between them.
 */
#include "webservice/FailureClassification.h"

#include "platform/os/Network.h"
#include "stdsoap2.h"

#include <openssl/x509_vfy.h>

namespace {

constexpr int kProxyAuthenticationRequired = 407;

bool mentions(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

ServiceFailureKind socketFailure(const TransportReport& report) {
    // A failed name lookup is recognised by its text, and before the error number is looked at, so
    // a number that came with it cannot turn it into a refused or lost connection.
    if (mentions(report.detail, "getaddrinfo") || mentions(report.detail, "host by name") ||
        mentions(report.fault, "getaddrinfo"))
        return ServiceFailureKind::HostNotFound;
    switch (network::connectFailureOf(report.errnum)) {
    case network::ConnectFailure::Refused:
    case network::ConnectFailure::Unreachable:
        return ServiceFailureKind::ConnectionRefused;
    case network::ConnectFailure::TimedOut:
        return ServiceFailureKind::TimedOut;
    case network::ConnectFailure::Other:
        break;
    }
    // A time-out may come with error number 0, so the number alone cannot show it and the texts
    // are searched before the failure counts as a lost connection.
    if (mentions(report.fault, "timed out") || mentions(report.detail, "timed out"))
        return ServiceFailureKind::TimedOut;
    return ServiceFailureKind::ConnectionLost;
}

} // namespace

CertificateProblem certificateProblem(int verifyError) {
    switch (verifyError) {
    case X509_V_OK:
        return CertificateProblem::None;
    // These codes share one meaning for the user: the chain does not lead to an issuer this
    // computer trusts, which includes self-signed certificates.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return CertificateProblem::UnknownIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateProblem::Expired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return CertificateProblem::WrongHost;
    default:
        return CertificateProblem::Other;
    }
}

ServiceFailure classifyTransportFailure(const TransportReport& report, const QString& host, int port) {
    ServiceFailure failure;
    failure.host = host;
    failure.port = port;
    if (report.verifyError != X509_V_OK) {
        failure.kind = ServiceFailureKind::CertificateNotTrusted;
        failure.certificate = certificateProblem(report.verifyError);
        return failure;
    }
    // A 407 counts as the proxy's refusal only when the call went through a proxy. The failure
    // then names the proxy's host and port in place of the service's. Without a proxy, 407 falls
    // through to the default case and becomes ServiceFault.
    if (report.status == kProxyAuthenticationRequired && !report.proxyHost.empty()) {
        failure.kind = ServiceFailureKind::ProxyCredentialsRefused;
        failure.host = QString::fromStdString(report.proxyHost);
        failure.port = report.proxyPort;
        return failure;
    }
    switch (report.status) {
    case SOAP_TCP_ERROR:
        failure.kind = socketFailure(report);
        break;
    case SOAP_SSL_ERROR:
        // Reached only when no verification error was recorded, so the detail text is all that
        // separates a certificate problem from another TLS failure.
        failure.kind = mentions(report.detail, "certificate") ? ServiceFailureKind::CertificateNotTrusted
                                                              : ServiceFailureKind::TlsFailed;
        if (failure.kind == ServiceFailureKind::CertificateNotTrusted)
            failure.certificate = mentions(report.detail, "host name mismatch")
                                      ? CertificateProblem::WrongHost
                                      : CertificateProblem::Other;
        break;
    case SOAP_EOF:
        // A silent connection and a closed one both end as SOAP_EOF. The time-out wording counts
        // only with error number 0; with a system error present and no stalled read, the result is
        // ConnectionLost.
        failure.kind = report.readStalled || (report.errnum == 0 && (mentions(report.fault, "timed out") ||
                                                                     mentions(report.detail, "timed out")))
                           ? ServiceFailureKind::TimedOut
                           : ServiceFailureKind::ConnectionLost;
        break;
    default:
        failure.kind = ServiceFailureKind::ServiceFault;
        break;
    }
    return failure;
}
