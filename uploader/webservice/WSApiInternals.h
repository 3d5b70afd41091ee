#pragma once

// Shared by the facade's source files only: the settings snapshot, the proxy slots and the one
// exchange every operation runs.

#include "soapAccountServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingProxy.h"
#include "webservice/CallerAccess.h"
#include "webservice/ServiceEndpoint.h"
#include "webservice/WSApi.h"

#include <QString>
#include <cstddef>
#include <mutex>
#include <string>

struct WSApi::Settings {
    std::string serverAddress;
    std::string accountAddress = "/" + accountServiceSuffix;
    std::string uploaderAddress = "/" + uploaderServiceSuffix;
    std::string userName;
    std::string password;
    std::string proxyHost;
    int proxyPort = -1;
    std::string proxyUser;
    std::string proxyPassword;
    std::string caFile;                                 // empty: the system's trust store
    std::chrono::milliseconds timeout = defaultTimeout; // negative: none
    std::chrono::milliseconds uploadTimeout = defaultUploadTimeout;
    std::chrono::milliseconds connectTimeoutForTests{0}; // 0: the call's time-out

    std::chrono::milliseconds connectTimeout() const {
        return connectTimeoutForTests.count() > 0 ? connectTimeoutForTests : timeout;
    }
};

// One service proxy with what the facade keeps beside it.
struct WSApi::ProxySlot {
    struct soap* context = nullptr;  // the proxy, which is its own context
    const char** endpoint = nullptr; // the proxy's soap_endpoint, pointed at the call's snapshot
    std::function<void()> deleteProxy;
    QString tlsError; // why the TLS set-up failed; empty when it worked

    // Counting of request bytes and the open socket, for lastRequestLeft and abortRunningCall.
    decltype(soap::fsend) plainSend = nullptr;
    decltype(soap::fclosesocket) plainClose = nullptr;
    decltype(soap::frecv) plainRecv = nullptr;
    // The last read gave up on an open connection that sent nothing (a time-out, not a close).
    bool readStalled = false;
    decltype(soap::fopen) plainOpen = nullptr;
    int closedSocketError = 0; // the error the last closed socket held
    const std::function<bool(const std::string&, int)>* connectHook = nullptr; // the facade's test seam
    std::size_t bytesSent = 0;
    std::mutex socketMutex;
    SOAP_SOCKET activeSocket = SOAP_INVALID_SOCKET;
    // The proxy's credentials as the call's Proxy-Authorization value (empty: none), and whether
    // the call tunnels through the proxy (https), so that they go with the CONNECT request alone.
    decltype(soap::fposthdr) plainPostHeader = nullptr;
    std::string proxyAuthorization;
    bool tunnelled = false;

    ~ProxySlot();
};

// What every handle on one facade shares.
struct WSApi::Core {
    mutable std::mutex settingsMutex;
    Settings settings;
    std::recursive_timed_mutex lock; // held for a whole service call
    std::unique_ptr<ProxySlot> accountSlot = std::make_unique<ProxySlot>();
    std::unique_ptr<ProxySlot> uploaderSlot = std::make_unique<ProxySlot>();
    std::function<void(const char*)> callHook;
    std::function<bool(const std::string&, int)> connectHook;
    std::function<void(const char*)> exchangeEndHook;
};

namespace wsapi_detail {

// Outcome of the calling thread's last operation.
void recordFailure(const QString& reason);
void recordCause(const ServiceFailure& cause);
// Records a failed exchange with the endpoint: its text and its cause.
void recordTransportFailure(struct soap* soap, int status, const char* operation,
                            const ServiceEndpoint& endpoint);
void recordRequestLeft(bool left);
void resetOutcome();

// Why a request must not go to this endpoint (the password would travel in clear), or empty.
QString transportRefusal(const ServiceEndpoint& endpoint, const std::string& proxyHost);
// Whether the refusal is for the proxy alone: a loopback service over http through a remote proxy.
bool proxyCarriesPasswordInClear(const ServiceEndpoint& endpoint, const std::string& proxyHost);

// The context's error as one line of text (no message content, never a password).
QString describeSoapError(struct soap* soap, int status);

// The statuses of a SOAP fault that was read.
inline bool isFaultStatus(int status) {
    return status == SOAP_CLI_FAULT || status == SOAP_SVR_FAULT || status == SOAP_MUSTUNDERSTAND ||
           status == SOAP_VERSIONMISMATCH || status == SOAP_FAULT;
}

// Reads the response element. Unlike the generated receive half, a body without any element is a
// failure: the run time would otherwise take it as an empty answer.
template <class Response> int receiveResponse(struct soap* soap, Response& response, const char* tag) {
    response.soap_default(soap);
    if (soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) ||
        soap_body_begin_in(soap))
        return soap_closesock(soap);
    if (soap_peek_element(soap) == SOAP_NO_TAG) {
        soap->error = SOAP_OK;
        if (!soap_body_end_in(soap) && !soap_envelope_end_in(soap))
            soap_end_recv(soap);
        soap_closesock(soap);
        return soap->error = SOAP_NO_TAG;
    }
    response.soap_get(soap, tag, nullptr);
    if (soap->error) {
        // When no fault stands in place of the response either, the run time reports the HTTP
        // status (or "no data"); the call's status stays the response element's own error.
        const int elementError = soap->error;
        const int status = soap_recv_fault(soap, 0);
        return isFaultStatus(status) ? status : soap->error = elementError;
    }
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap))
        return soap_closesock(soap);
    return soap_closesock(soap);
}

} // namespace wsapi_detail

// Holds the lock and the prepared proxy for one call, and on every way out releases what the
// call allocated and puts the proxy back to its resting state.
class WSApi::CallScope {
public:
    CallScope(WSApi& api, Timeouts timeouts);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    template <class Proxy> Proxy* prepare();
    const Settings& settings() const { return settings_; }
    const ServiceEndpoint& endpoint() const { return endpoint_; }

private:
    template <class Proxy> Proxy* prepareIn(ProxySlot& slot, const std::string& address);
    struct soap* prepareContext(ProxySlot& slot, const std::string& address);

    WSApi& api_;
    std::unique_lock<std::recursive_timed_mutex> lock_;
    Settings settings_;
    ServiceEndpoint endpoint_; // the address the proxy is given, alive until the call ends
    Timeouts timeouts_;
    ProxySlot* slot_ = nullptr;
};

template <> AccountServiceBindingProxy* WSApi::CallScope::prepare<AccountServiceBindingProxy>();
template <>
ExternalUploader63ServiceBindingProxy* WSApi::CallScope::prepare<ExternalUploader63ServiceBindingProxy>();

template <class Proxy, class Request, class Response, class OnSuccess>
bool WSApi::exchange(const char* operation, int (Proxy::*send)(const char*, const char*, Request*),
                     Request& request, Response& response, const char* responseTag, Timeouts timeouts,
                     OnSuccess&& onSuccess) {
    wsapi_detail::resetOutcome();
    // A worker's caller may leave while the request is on the network; its objects are touched
    // again only if it has not.
    CallerAccess::Away away;
    CallScope scope(*this, timeouts);
    Proxy* proxy = scope.template prepare<Proxy>();
    if (!proxy) {
        away.back();
        return false;
    }
    if (core_->callHook)
        core_->callHook(operation);
    int status = (proxy->*send)(nullptr, nullptr, &request);
    if (status == SOAP_OK)
        status = wsapi_detail::receiveResponse(proxy, response, responseTag);
    if (core_->exchangeEndHook)
        core_->exchangeEndHook(operation);
    away.back();
    if (status != SOAP_OK) {
        wsapi_detail::recordTransportFailure(proxy, status, operation, scope.endpoint());
        return false;
    }
    onSuccess();
    return true;
}
