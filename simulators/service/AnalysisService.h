#pragma once

#include "simulators/service/ServiceData.h"
#include "stdsoap2.h" // the system's socket addresses

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback stand-in for the analysis service: both SOAP services (account and uploader) on one
// port, over HTTP or HTTPS with keep-alive, generated from the same service definition as the
// client. Every request's WS-Security user name and password are checked against the accounts of
// an in-memory store; every request is recorded; faults, stalls and dropped connections can be
// scripted per operation.
namespace analysis {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;                // 0: an ephemeral port
    std::string certificateFile; // PEM with the server's key and certificate; empty: plain HTTP
    int idleTimeoutMs = 5000;    // a kept-alive connection without a request is closed after this
    // The TLS versions it speaks: the current ones, or only TLS 1.1, as an outdated server would.
    enum class TlsVersions { Current, Tls11Only };
    TlsVersions tlsVersions = TlsVersions::Current;
};

// What the service does with the next request of an operation.
struct Outcome {
    enum Kind {
        Normal,       // the store's answer
        FaultElement, // the store's answer with a fault element (responses that have one)
        ServerFault,  // a SOAP Fault with code Server
        ClientFault,  // a SOAP Fault with code Client
        HttpError,    // HTTP status without a SOAP envelope
        Drop,         // the store acts, then the connection closes without an answer
        EmptyBody,    // an envelope whose body holds no element
        WrongElement, // an envelope with an unexpected body element
    };
    Outcome(Kind kind = Normal, int delayMs = 0, std::string text = {}, int httpStatus = 500)
        : kind(kind), delayMs(delayMs), text(std::move(text)), httpStatus(httpStatus) {}

    // A delay that lasts until the client has closed the connection (or the service stops): a
    // stall however slowly the client runs.
    static constexpr int untilClientGivesUp = -1;

    Kind kind;
    int delayMs;      // wait before answering (a stall when longer than the client waits)
    std::string text; // fault type or fault text
    int httpStatus;
};

struct RecordedRequest {
    std::string operation; // e.g. "getUsers"
    std::string service;   // "account" or "uploader"
    std::string path;      // HTTP request path
    std::string soapAction;
    bool tokenPresent = false;
    std::string userName;
    bool authenticated = false;
    int connectionId = 0;
    std::string httpHeader; // request line and header fields
    std::string body;       // the XML of the request
};

class AnalysisService {
public:
    explicit AnalysisService(ServiceData data = {});
    ~AnalysisService();
    AnalysisService(const AnalysisService&) = delete;
    AnalysisService& operator=(const AnalysisService&) = delete;

    // Binds and starts serving; false with error() on failure.
    bool start(const ServiceOptions& options = {});
    // Stops serving. The port stays bound, without listening, until the next start or the end:
    // a connection to it is refused, and no other server or outgoing connection can take it.
    void stop();
    const std::string& error() const { return error_; }

    int port() const { return port_; }
    bool https() const { return https_; }
    // "http://127.0.0.1:<port>/" or "https://localhost:<port>/" with the given host.
    std::string baseAddress(const std::string& host = "127.0.0.1") const;

    // The store, under the service's lock.
    void withData(const std::function<void(ServiceData&)>& fn);

    // Queues outcomes for the next requests of an operation; afterwards it answers normally.
    void script(const std::string& operation, Outcome outcome, int times = 1);
    void clearScript();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& operation) const;
    void clearRequests();
    int connectionCount() const { return connections_; }
    // The requests being answered now.
    int inFlight() const;
    // The most requests that were being answered at the same time.
    int maxInFlight() const;

    struct Core;

private:
    void acceptLoop();
    void holdPort();
    void releasePort();

    std::unique_ptr<Core> core_;
    std::thread acceptor_;
    std::string error_;
    int port_ = 0;
    bool https_ = false;
    sockaddr_storage boundAddress_{};
    std::intptr_t heldPort_ = -1; // the bound, unlistening socket after stop()
    std::atomic<int> connections_{0};
};

} // namespace analysis
