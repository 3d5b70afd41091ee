/*
 * Lets a gSOAP context send and receive messages without a network. RequestCapture replaces the
 * context's open and close callbacks and gives it an output stream, while ResponseFeed gives it an
 * input stream over a prepared string. Both attach themselves in the constructor and detach in the
 * destructor, so the context must outlive them. The remaining functions assemble envelopes as
 * plain text.
 */
#include "MessageCapture.h"

namespace soaptest {
namespace {

// Any valid socket number: with an output stream set the run time never writes to the socket.
constexpr SOAP_SOCKET kFakeSocket = 1 << 20;

// Must return something other than SOAP_INVALID_SOCKET, which the run time would take as a failed
// connection.
SOAP_SOCKET openNothing(struct soap*, const char*, const char*, int) {
    return kFakeSocket;
}

// Marks the connection as closed without handing the made-up number to the system.
int closeNothing(struct soap* soap) {
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

} // namespace

// The initializers save the callbacks before the body replaces them. The output stream is not
// saved, so use one capture at a time on a context.
RequestCapture::RequestCapture(struct soap* soap)
    : soap_(soap), savedOpen_(soap->fopen), savedClose_(soap->fclose) {
    soap_->os = &out_;
    soap_->fopen = openNothing;
    soap_->fclose = closeNothing;
}

RequestCapture::~RequestCapture() {
    // Cleared before the real callbacks return, so that they never get to work on the made-up
    // socket number.
    soap_->socket = SOAP_INVALID_SOCKET;
    soap_->os = nullptr;
    soap_->fopen = savedOpen_;
    soap_->fclose = savedClose_;
}

// Without a blank line, find() returns npos and the whole text comes back. For "POST /
// HTTP/1.1\r\nHost: h\r\n\r\n<x/>" the result ends after "Host: h", and body() gives "<x/>".
std::string RequestCapture::httpHeader() const {
    const std::string all = out_.str();
    return all.substr(0, all.find(kHeaderEnd));
}

std::string RequestCapture::body() const {
    const std::string all = out_.str();
    const auto end = all.find(kHeaderEnd);
    // Skips the four characters of the blank line. Text without an HTTP header is returned whole.
    return end == std::string::npos ? all : all.substr(end + kHeaderEnd.size());
}

void RequestCapture::clear() {
    // Empties the text while the stream stays attached, so the next request is captured from the
    // start.
    out_.str({});
}

ResponseFeed::ResponseFeed(struct soap* soap, std::string message) : soap_(soap), in_(std::move(message)) {
    // The context keeps a pointer to this object's own stream, which is why the feed must stay
    // alive while the message is read.
    soap_->is = &in_;
}

ResponseFeed::~ResponseFeed() {
    soap_->is = nullptr;
}

// The declarations follow the order of the namespace table, so a change there has to be repeated
// here. Header and body are inserted as they are and must already be valid XML; an empty header
// leaves the element out.
std::string requestEnvelope(std::string_view header, std::string_view body) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/")"
        R"( xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/")"
        R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
        R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema")"
        R"( xmlns:c14n="http://www.w3.org/2001/10/xml-exc-c14n#")"
        R"( xmlns:wsu="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd")"
        R"( xmlns:xenc="http://www.w3.org/2001/04/xmlenc#")"
        R"( xmlns:wsc="http://schemas.xmlsoap.org/ws/2005/02/sc")"
        R"( xmlns:ds="http://www.w3.org/2000/09/xmldsig#")"
        R"( xmlns:wsse="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd")"
        R"( xmlns:ns1="http://zeredira.havelmoor.example/Tollmere/ws")"
        R"( xmlns:ns2="http://zeredira.havelmoor.example/Tollmere/Account/ws")"
        R"( xmlns:ns3="http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws">)";
    xml.append(header);
    xml += "<SOAP-ENV:Body>";
    xml.append(body);
    xml += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return xml;
}

// Uses the wsse and wsu prefixes without declaring them, so it belongs inside requestEnvelope(),
// not responseEnvelope(). User and password are not escaped: an & has to be passed as &amp;.
std::string usernameTokenHeader(std::string_view user, std::string_view password) {
    std::string xml = R"(<SOAP-ENV:Header><wsse:Security SOAP-ENV:mustUnderstand="1">)"
                      R"(<wsse:UsernameToken wsu:Id="Id"><wsse:Username>)";
    xml.append(user);
    xml += R"(</wsse:Username><wsse:Password Type="http://docs.oasis-open.org/wss/2004/01/)"
           R"(oasis-200401-wss-username-token-profile-1.0#PasswordText">)";
    xml.append(password);
    xml += "</wsse:Password></wsse:UsernameToken></wsse:Security></SOAP-ENV:Header>";
    return xml;
}

// Declares fewer prefixes than a request does. A body that uses xsd, for example, must declare it
// itself.
std::string responseEnvelope(std::string_view body) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/")"
                      R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                      R"( xmlns:ns1="http://zeredira.havelmoor.example/Tollmere/ws")"
                      R"( xmlns:ns2="http://zeredira.havelmoor.example/Tollmere/Account/ws")"
                      R"( xmlns:ns3="http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws">)"
                      R"(<SOAP-ENV:Body>)";
    xml.append(body);
    xml += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return xml;
}

} // namespace soaptest
