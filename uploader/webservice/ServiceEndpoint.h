#pragma once

#include <QString>
#include <string>

// A service address as the SOAP layer is given it: rebuilt from what Qt's strict URL parser read
// (scheme, host, port, path), so that the host the transport rules judge is the host the SOAP
// layer connects to. The SOAP layer reads everything before an "@" anywhere in an address as
// user information, so the raw text could name another host than the one Qt reads.
struct ServiceEndpoint {
    enum class Scheme { Http, Https };

    std::string address; // scheme://host[:port]/path, nothing else
    std::string host;    // the host both parsers read, in ASCII; an IPv6 address without brackets
    Scheme scheme = Scheme::Https;
    QString refusal; // why the address cannot be used; empty when it can
};

// Refuses anything but an http or https address with a host, and user information, a query or a
// fragment (a service address has none); checks that the SOAP layer reads the rebuilt address
// with the same host, port and path.
ServiceEndpoint serviceEndpoint(const std::string& address);
