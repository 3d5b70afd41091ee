// Why a service call failed, as the facade tells it: from what the SOAP layer reports, and against
// the loopback service for each way a connection can fail.
#include "testsupport/LoopbackService.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/SocketErrors.h"
#include "webservice/FailureClassification.h"
#include "webservice/WSApi.h"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>
#include <stdsoap2.h>

namespace {

using testsupport::LoopbackService;

// Feeds ready-made reports to the classifier, which needs no network and reaches cases that are
// hard to provoke on a live connection, such as a revoked certificate.
TEST(FailureClassification, ReadsTheCauseFromTheTransportReport) {
    struct Row {
        const char* name;
        // The initializers give, in order, the SOAP status or HTTP status, the socket error, two
        // texts of the SOAP layer, the certificate verification result and, in one row, the flag
        // for a read that stalled on an open connection.
        TransportReport report;
        ServiceFailureKind kind;
        CertificateProblem certificate;
    };
    // The status alone does not settle the kind. Four rows share SOAP_TCP_ERROR and are told apart
    // by socket error and texts; four share SOAP_EOF, where a time-out shows in the text or in the
    // stall flag and the rest count as a lost connection. SOAP_SSL_ERROR blames the certificate
    // only when a verification result is present, and is a plain TLS failure when that is 0.
    const Row rows[] = {
        {"refused",
         {SOAP_TCP_ERROR, testsupport::socketerror::refused, "", "connect failed in tcp_connect()", 0},
         ServiceFailureKind::ConnectionRefused,
         CertificateProblem::None},
        {"unreachable network",
         {SOAP_TCP_ERROR, testsupport::socketerror::networkUnreachable, "", "connect failed in tcp_connect()",
          0},
         ServiceFailureKind::ConnectionRefused,
         CertificateProblem::None},
        {"name not found",
         {SOAP_TCP_ERROR, 0, "", "getaddrinfo failed in tcp_connect()", 0},
         ServiceFailureKind::HostNotFound,
         CertificateProblem::None},
        {"connect timed out",
         {SOAP_TCP_ERROR, 0, "Timeout", "connect failed or timed out in tcp_connect()", 0},
         ServiceFailureKind::TimedOut,
         CertificateProblem::None},
        {"answer timed out",
         {SOAP_EOF, 0, "End of file or no input: message transfer interrupted or timed out", "", 0},
         ServiceFailureKind::TimedOut,
         CertificateProblem::None},
        {"silent open connection",
         {SOAP_EOF, 0, "", "", 0, true},
         ServiceFailureKind::TimedOut,
         CertificateProblem::None},
        {"closed without an answer",
         {SOAP_EOF, 0, "End of file or no input", "", 0},
         ServiceFailureKind::ConnectionLost,
         CertificateProblem::None},
        {"reset",
         {SOAP_EOF, testsupport::socketerror::reset, "End of file or no input", "", 0},
         ServiceFailureKind::ConnectionLost,
         CertificateProblem::None},
        {"unknown issuer",
         {SOAP_SSL_ERROR, 0, "", "", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::UnknownIssuer},
        {"self-signed",
         {SOAP_SSL_ERROR, 0, "", "", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::UnknownIssuer},
        {"expired",
         {SOAP_SSL_ERROR, 0, "", "", X509_V_ERR_CERT_HAS_EXPIRED},
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::Expired},
        {"wrong host",
         {SOAP_SSL_ERROR, 0, "", "", X509_V_ERR_HOSTNAME_MISMATCH},
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::WrongHost},
        {"revoked",
         {SOAP_SSL_ERROR, 0, "", "", X509_V_ERR_CERT_REVOKED},
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::Other},
        {"handshake without a verdict",
         {SOAP_SSL_ERROR, 0, "SSL_ERROR_SSL", "SSL_connect() failed in tcp_connect()", 0},
         ServiceFailureKind::TlsFailed,
         CertificateProblem::None},
        {"soap fault",
         {SOAP_FAULT, 0, "down", "", 0},
         ServiceFailureKind::ServiceFault,
         CertificateProblem::None},
        {"http status",
         {503, 0, "Service Unavailable", "", 0},
         ServiceFailureKind::ServiceFault,
         CertificateProblem::None},
        // Only a proxy's 407 is the proxy's refusal.
        {"407 without a proxy",
         {407, 0, "Proxy Authentication Required", "", 0},
         ServiceFailureKind::ServiceFault,
         CertificateProblem::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ServiceFailure failure =
            classifyTransportFailure(row.report, QStringLiteral("example.org"), 8443);
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.certificate, row.certificate);
        // The host and port handed to the classifier must come back in the failure for every kind,
        // since the user's text is built from them.
        EXPECT_EQ(failure.hostAndPort(), QStringLiteral("example.org:8443"));
    }
}

// An IPv6 address contains colons itself, so the brackets are what separates it from the port.
// Port 0 means that none is known and leaves out the colon too, but the brackets stay.
TEST(FailureClassification, NamesIpv6HostsWithBrackets) {
    ServiceFailure failure;
    failure.host = QStringLiteral("::1");
    failure.port = 8080;
    EXPECT_EQ(failure.hostAndPort(), QStringLiteral("[::1]:8080"));
    failure.port = 0;
    EXPECT_EQ(failure.hostAndPort(), QStringLiteral("[::1]"));
}

// Each row sets up a loopback service (or none) and a facade pointed at it.
struct LiveRow {
    const char* name;
    bool https;
    // Set only in the rows about a certificate; the row about the old protocol leaves it empty,
    // because its handshake is to fail on the version instead.
    std::string pem;
    analysis::Outcome outcome;
    const char* address; // replaces the service's address when set
    // Stops the service before the call, so that nothing listens on its port any more.
    bool stopService;
    ServiceFailureKind kind;
    CertificateProblem certificate;
    const char* host;            // empty: the service's own host and port
    const char* proxy = nullptr; // a proxy on port 3128 when set
    bool shortTimeout = false;   // the row about the time-out: 300 ms instead of the patient one
    analysis::ServiceOptions::TlsVersions tlsVersions = analysis::ServiceOptions::TlsVersions::Current;
};

// Makes a real call through the facade for each row, so the whole path is run: address check,
// connection, TLS, answer and the cause recorded for the thread.
TEST(FailureCause, EachWayAConnectionFailsHasItsOwnCause) {
    using analysis::Outcome;
    const auto& certificates = testsupport::certificates();
    // The remote addresses come from a block reserved for documentation, so they belong to no real
    // host. In the proxy row the service itself is on loopback and plain http to it would be
    // allowed; the remote proxy is what makes it a refusal, so the expected host and port are the
    // proxy's.
    const LiveRow rows[] = {
        {"stopped service",
         false,
         {},
         {},
         nullptr,
         true,
         ServiceFailureKind::ConnectionRefused,
         CertificateProblem::None,
         ""},
        {"plain http to a remote host",
         false,
         {},
         {},
         "http://192.0.2.2:8080/zeredira/",
         false,
         ServiceFailureKind::PlainHttpRefused,
         CertificateProblem::None,
         "192.0.2.2:8080"},
        {"plain http to the loopback service through a remote proxy",
         false,
         {},
         {},
         nullptr,
         false,
         ServiceFailureKind::PlainHttpRefused,
         CertificateProblem::None,
         "192.0.2.3:3128",
         "192.0.2.3"},
        {"certificate of another authority",
         true,
         certificates.foreignAuthorityPem(),
         {},
         nullptr,
         false,
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::UnknownIssuer,
         ""},
        {"self-signed certificate",
         true,
         certificates.selfSignedPem(),
         {},
         nullptr,
         false,
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::UnknownIssuer,
         ""},
        {"expired certificate",
         true,
         certificates.expiredPem(),
         {},
         nullptr,
         false,
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::Expired,
         ""},
        {"certificate for another host",
         true,
         certificates.otherHostPem(),
         {},
         nullptr,
         false,
         ServiceFailureKind::CertificateNotTrusted,
         CertificateProblem::WrongHost,
         ""},
        {"protocol below TLS 1.2",
         true,
         {},
         {},
         nullptr,
         false,
         ServiceFailureKind::TlsFailed,
         CertificateProblem::None,
         "",
         nullptr,
         false,
         analysis::ServiceOptions::TlsVersions::Tls11Only},
        {"no answer in time",
         false,
         {},
         Outcome(Outcome::Normal, 60000),
         nullptr,
         false,
         ServiceFailureKind::TimedOut,
         CertificateProblem::None,
         "",
         nullptr,
         true},
        {"closed without an answer",
         false,
         {},
         Outcome(Outcome::Drop),
         nullptr,
         false,
         ServiceFailureKind::ConnectionLost,
         CertificateProblem::None,
         ""},
        {"fault",
         false,
         {},
         Outcome(Outcome::ServerFault, 0, "down"),
         nullptr,
         false,
         ServiceFailureKind::ServiceFault,
         CertificateProblem::None,
         ""},
        {"address with user information",
         false,
         {},
         {},
         "http://user@127.0.0.1:1/",
         false,
         ServiceFailureKind::InvalidAddress,
         CertificateProblem::None,
         ""},
    };
    for (const LiveRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own service and facade, so an address, proxy or time-out set for one
        // row cannot carry over to the next.
        LoopbackService loop(row.https, row.pem, row.tlsVersions);
        // The cause is expected to repeat the host as the address wrote it: by name for https, by
        // number for http. The port is read here, while the service is still running.
        const QString serviceHost =
            QStringLiteral("%1:%2")
                .arg(row.https ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
                .arg(loop.service.port());
        std::vector<std::string> contacted;
        // The target is noted before it is judged, so an attempt that the hook refuses still shows
        // up in the check at the end of the loop. Refusing whatever is not loopback keeps the test
        // on this machine even if a rule under test fails.
        loop.api.setConnectHookForTests([&](const std::string& host, int port) {
            contacted.push_back(host + ":" + std::to_string(port));
            return host == "127.0.0.1" || host == "localhost";
        });
        // The other rows keep the longer time-out, so a slow machine does not turn their failure
        // into TimedOut.
        if (row.shortTimeout)
            loop.giveUpOnAnswersSoon();
        loop.service.script("isAccountValid", row.outcome, 1);
        if (row.address)
            loop.api.setServerAddress(QString::fromLatin1(row.address));
        // Comes after the facade was given the service's address, so the call goes to a port that
        // was in use and is now closed.
        if (row.stopService)
            loop.service.stop();
        // The empty user and password mean a proxy without credentials.
        if (row.proxy)
            loop.api.setProxy(QString::fromLatin1(row.proxy), 3128, QString(), QString());
        QString status;
        EXPECT_FALSE(loop.api.isAccountValid(&status));
        // Read straight after the call, because the thread's next operation clears the outcome.
        const ServiceFailure failure = WSApi::lastFailureCause();
        EXPECT_EQ(failure.kind, row.kind) << WSApi::lastError().toStdString();
        if (row.proxy) {
            // The error text has to name the proxy as well, not only the cause, because the
            // service's own address is not what was refused.
            EXPECT_TRUE(WSApi::lastError().contains(QString::fromLatin1(row.proxy)))
                << WSApi::lastError().toStdString();
        }
        EXPECT_EQ(failure.certificate, row.certificate);
        // An address refused as invalid gives no host that the test could rely on, so only its
        // kind and certificate problem are compared.
        if (row.kind != ServiceFailureKind::InvalidAddress) {
            EXPECT_EQ(failure.hostAndPort(), *row.host ? QString::fromLatin1(row.host) : serviceHost);
        }
        // The request carries the user-name token, so the handshake must fail before any of it is
        // sent; a cause of the right kind alone would not show that.
        if (row.kind == ServiceFailureKind::CertificateNotTrusted ||
            row.kind == ServiceFailureKind::TlsFailed) {
            EXPECT_TRUE(loop.service.requests().empty()) << "the request went to a server that TLS refused";
        }
        // A search from position 0 that returns 0 means that the target starts with the text. The
        // colon is part of it, so a host such as localhost.example does not pass as localhost.
        // Rows refused before connecting may leave the list empty.
        for (const std::string& target : contacted)
            EXPECT_TRUE(target.rfind("127.0.0.1:", 0) == 0 || target.rfind("localhost:", 0) == 0)
                << "would have contacted " << target;
        // The row that stopped its service before the call stops it a second time here, so
        // stopping has to accept being repeated.
        loop.service.stop();
    }
}

// The outcome belongs to the calling thread and not to a facade, so a success on the second facade
// must clear what the failure on the first one left behind.
TEST(FailureCause, SuccessClearsTheCause) {
    LoopbackService loop;
    loop.service.stop();
    QString status;
    EXPECT_FALSE(loop.api.isAccountValid(&status));
    // Makes sure that there is a cause to clear; without it the last check could pass on a thread
    // that never recorded one.
    EXPECT_NE(WSApi::lastFailureCause().kind, ServiceFailureKind::Unknown);
    LoopbackService running;
    EXPECT_TRUE(running.api.isAccountValid(&status));
    // Compares the whole value with a default-made one, so a host, port or certificate problem
    // left over from the failure would be noticed as well as the kind.
    EXPECT_EQ(WSApi::lastFailureCause(), ServiceFailure());
}

} // namespace
