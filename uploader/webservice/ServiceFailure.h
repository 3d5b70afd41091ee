#pragma once

#include <QString>

// Why a service call failed, as far as the client can tell, in a form the windows can explain to
// the user: what went wrong and with which host.
enum class ServiceFailureKind {
    Unknown,                 // no cause recorded (or an exception in the worker)
    ConnectionRefused,       // nothing listens at host:port, or the connection was refused
    HostNotFound,            // the host name does not resolve
    TimedOut,                // connecting or the answer took longer than allowed
    ConnectionLost,          // the connection closed before a complete answer
    PlainHttpRefused,        // the password would have travelled in clear to a remote host
    InvalidAddress,          // the service address in the options cannot be used
    CertificateNotTrusted,   // the TLS handshake did not accept the server's certificate
    TlsFailed,               // TLS could not be set up or the handshake failed otherwise
    ServiceFault,            // the service answered with a fault or an unusable answer
    ProxyCredentialsRefused, // the proxy refused its user name and password (HTTP 407)
};

// What the handshake held against the certificate.
enum class CertificateProblem {
    None,
    UnknownIssuer, // signed by an authority this computer does not trust (or self-signed)
    Expired,       // outside its validity dates
    WrongHost,     // issued for another host name or address
    Other,
};

struct ServiceFailure {
    ServiceFailureKind kind = ServiceFailureKind::Unknown;
    QString host; // the host the call was for; empty when unknown
    int port = 0; // 0 when unknown
    CertificateProblem certificate = CertificateProblem::None;

    // "host:port", "[v6]:port", or the host alone without a port.
    QString hostAndPort() const {
        const QString name = host.contains(u':') ? u'[' + host + u']' : host;
        return port > 0 ? name + u':' + QString::number(port) : name;
    }
    friend bool operator==(const ServiceFailure&, const ServiceFailure&) = default;
};
