#pragma once

// Inside the loopback service: the state its connection threads share, and the per-request call
// frame that every operation runs through.

#include "simulators/service/AnalysisService.h"
#include "stdsoap2.h"

#include <chrono>
#include <list>
#include <optional>

namespace analysis {

struct Connection {
    AnalysisService::Core* core = nullptr;
    int id = 0;
    std::string received; // the raw bytes of the request being served
    size_t (*plainRecv)(struct soap*, char*, size_t) = nullptr;
    bool dropped = false;
};

struct AnalysisService::Core {
    AnalysisService* owner = nullptr;
    mutable std::mutex mutex;
    ServiceData data;
    std::map<std::string, std::deque<Outcome>> script;
    std::vector<RecordedRequest> requests;
    int inFlight = 0;
    int maxInFlight = 0;

    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    std::condition_variable stopped;
    struct soap* acceptor = nullptr;
    ServiceOptions options;

    std::mutex connectionsMutex;
    std::map<int, SOAP_SOCKET> openSockets;
    std::list<std::thread> connectionThreads;

    // Waits up to ms; false when the service stops meanwhile.
    bool sleepUnlessStopping(int ms);
    // Waits until the client closes the connection or the service stops.
    void waitForHangUp(SOAP_SOCKET socket);
    void serveConnection(struct soap* uploader, int id);
};

// One request in an operation: records it, applies the scripted delay, checks the token and
// decides the scripted answer. Operations read and change the store through data() while the
// frame holds the service's lock.
class CallFrame {
public:
    CallFrame(struct soap* soap, const char* service, const char* operation, bool requireAccount);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // SOAP_OK when the operation should answer from the store; else the status to return.
    int status() const { return status_; }
    ServiceData& data() { return core_->data; }
    // The signed-in account (null for a request without valid credentials).
    const Account* account() const { return account_ ? &*account_ : nullptr; }
    bool faultElementWanted() const { return outcome_.kind == Outcome::FaultElement; }
    const std::string& faultType() const { return outcome_.text; }
    // The status to return after the answer is filled (a scripted drop happens here).
    int finish();
    // Answers with this body element as written, for answers the generated writer cannot give.
    int answerRaw(const std::string& bodyXml);

private:
    int writeRaw(int httpStatus, const std::string& body);

    struct soap* soap_;
    Connection* connection_;
    AnalysisService::Core* core_;
    Outcome outcome_;
    std::optional<Account> account_;
    int status_ = SOAP_OK;
    std::unique_lock<std::mutex> lock_;
};

} // namespace analysis
