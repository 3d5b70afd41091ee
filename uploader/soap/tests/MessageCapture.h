#pragma once

#include "stdsoap2.h"

#include <sstream>
#include <string>
#include <string_view>

namespace soaptest {

// Redirects a context's outgoing messages into a string: the proxy "connects" without a socket
// and writes its HTTP request into the capture.
class RequestCapture {
public:
    explicit RequestCapture(struct soap* soap);
    ~RequestCapture();
    RequestCapture(const RequestCapture&) = delete;
    RequestCapture& operator=(const RequestCapture&) = delete;

    std::string httpHeader() const; // request line and header fields, up to the blank line
    std::string body() const;       // the XML after the blank line
    void clear();

private:
    struct soap* soap_;
    decltype(soap::fopen) savedOpen_;
    decltype(soap::fclose) savedClose_;
    std::ostringstream out_;
};

// Serves a context's next received message from a string (an envelope, with or without HTTP header).
class ResponseFeed {
public:
    ResponseFeed(struct soap* soap, std::string message);
    ~ResponseFeed();
    ResponseFeed(const ResponseFeed&) = delete;
    ResponseFeed& operator=(const ResponseFeed&) = delete;

private:
    struct soap* soap_;
    std::istringstream in_;
};

// The envelope the binding writes: every namespace of the table declared on the Envelope.
std::string requestEnvelope(std::string_view header, std::string_view body);

// The SOAP header with the WS-Security user-name token (password as text).
std::string usernameTokenHeader(std::string_view user, std::string_view password);

// A response envelope as a server may write it: prefixes SOAP-ENV, xsi, ns1, ns2 and ns3.
std::string responseEnvelope(std::string_view body);

} // namespace soaptest
