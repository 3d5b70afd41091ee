/*
 * Runs a SOAP service over HTTP or HTTPS whose answers can be scripted and whose requests are
 * recorded. start() binds the port and launches an accept thread, which gives each connection a
 * gSOAP context and a thread of its own. Incoming bytes are copied into that thread's Connection
 * as they are read, and a CallFrame turns them into a RecordedRequest, checks the account and
 * applies the next scripted outcome. Data, script, records and call counts share one mutex, while
 * the list of open sockets has another. stop() ends the accept thread before the connection
 * threads and then keeps the port reserved.
 */
#include "simulators/service/AnalysisService.h"

#include "platform/os/Network.h"
#include "simulators/service/ServiceCore.h"
#include "soapH.h"
#include "wsseapi-lite.h"

#include <algorithm>

namespace analysis {

// Made in ServiceHandlers.cpp: the acceptor context, a copy of it that serves one connection.
struct soap* newAcceptor();
struct soap* copyForConnection(struct soap* acceptor);
void deleteContext(struct soap* soap);

namespace {

// Stands in for the context's own receive function: it calls the saved one and keeps a copy of
// what arrived, from which CallFrame later takes the raw header and body. A read of 0 bytes
// appends nothing.
size_t capturingRecv(struct soap* soap, char* buffer, size_t length) {
    auto* connection = static_cast<Connection*>(soap->user);
    const size_t n = connection->plainRecv(soap, buffer, length);
    connection->received.append(buffer, n);
    return n;
}

} // namespace

// Returns true after the full time and false as soon as a stop is requested, because wait_for
// returns the predicate's value. The predicate also covers a stop requested before the wait began.
bool AnalysisService::Core::sleepUnlessStopping(int ms) {
    std::unique_lock lock(stopMutex);
    return !stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

void AnalysisService::Core::waitForHangUp(SOAP_SOCKET socket) {
    // The client sends nothing more while it waits for the answer: a read that would not block
    // finds the end of the connection.
    while (sleepUnlessStopping(10)) {
        if (!network::readWouldBlock(std::intptr_t(socket)))
            return;
    }
}

AnalysisService::AnalysisService(ServiceData data) : core_(std::make_unique<Core>()) {
    core_->owner = this;
    core_->data = std::move(data);
}

AnalysisService::~AnalysisService() {
    stop();
    releasePort();
}

// Binds the last address again without listening, so the port stays taken while the service is
// down and clients are refused rather than reaching some other program. The length has to match
// the address family.
void AnalysisService::holdPort() {
    const int length = boundAddress_.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    heldPort_ = network::bindWithoutListening(&boundAddress_, length);
}

// The value -1 means that no port is held, so a repeated call does nothing.
void AnalysisService::releasePort() {
    if (heldPort_ >= 0)
        network::closeSocket(heldPort_);
    heldPort_ = -1;
}

bool AnalysisService::start(const ServiceOptions& options) {
    // The library set-up concerns the whole process, so it runs once however many services are
    // started.
    static std::once_flag tlsStarted;
    std::call_once(tlsStarted, [] {
        soap_ssl_init();
        network::ignoreBrokenPipes(); // a client that hangs up during a TLS write
    });
    // The port may still be held from an earlier stop(), which would get in the way of the bind
    // below.
    releasePort();
    core_->options = options;
    struct soap* soap = newAcceptor();
    core_->acceptor = soap;
    https_ = !options.certificateFile.empty();
    const bool outdated = options.tlsVersions == ServiceOptions::TlsVersions::Tls11Only;
    if (https_ &&
        soap_ssl_server_context(
            soap, SOAP_SSL_DEFAULT | (outdated ? SOAP_TLSv1_1 : SOAP_TLSv1_2 | SOAP_TLSv1_3),
            options.certificateFile.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        error_ = "TLS set-up failed";
        return false;
    }
    // OpenSSL speaks TLS 1.1 only at its lowest security level.
    if (https_ && outdated)
        SSL_CTX_set_security_level(soap->ctx, 0);
    soap->bind_flags = SO_REUSEADDR;
    soap->accept_timeout = -100000; // poll the stop request every 100 ms
    if (!soap_valid_socket(soap_bind(soap, options.host.c_str(), options.port, 64))) {
        error_ = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        return false;
    }
    // Reads the address back from the socket: with options.port 0 the system chose the port, and
    // holdPort() needs the same address later.
    socklen_t length = sizeof boundAddress_;
    getsockname(soap->master, reinterpret_cast<sockaddr*>(&boundAddress_), &length);
    port_ =
        ntohs(boundAddress_.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&boundAddress_)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&boundAddress_)->sin_port);
    // Started last, when https_, port_ and the acceptor are set, since the new thread and its
    // connections use them.
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters. Joining the accept thread first means that no connection can be added
// afterwards, so the thread list can be walked without its lock. Shutting the sockets down then
// wakes threads blocked in a read or write. The connections lock is released before the joins,
// because each thread takes it to remove its socket. Without an acceptor there is nothing to stop.
void AnalysisService::stop() {
    if (!core_->acceptor)
        return;
    {
        // Setting the flag under the mutex closes the gap between a sleeper's check of the flag
        // and its wait; a notification falling into that gap would be lost.
        std::lock_guard guard(core_->stopMutex);
        core_->stopping = true;
    }
    core_->stopped.notify_all();
    if (acceptor_.joinable())
        acceptor_.join();
    {
        std::lock_guard guard(core_->connectionsMutex);
        for (const auto& [id, socket] : core_->openSockets)
            network::shutDown(std::intptr_t(socket));
    }
    for (std::thread& thread : core_->connectionThreads)
        thread.join();
    core_->connectionThreads.clear();
    deleteContext(core_->acceptor);
    core_->acceptor = nullptr;
    holdPort();
}

void AnalysisService::acceptLoop() {
    int nextId = 1;
    while (!core_->stopping) {
        // An accept that times out also gives an invalid socket, so the loop comes back to check
        // the stop flag.
        if (!soap_valid_socket(soap_accept(core_->acceptor)))
            continue;
        struct soap* connection = copyForConnection(core_->acceptor);
        const int id = nextId++;
        ++connections_;
        // Held to the end of the pass, so the socket is listed before its thread can try to remove
        // it. Threads that have finished stay in the list until stop() joins them.
        std::lock_guard guard(core_->connectionsMutex);
        core_->openSockets[id] = connection->socket;
        core_->connectionThreads.emplace_back([this, connection, id] {
            Connection state;
            state.core = core_.get();
            state.id = id;
            // Saved before frecv is replaced; otherwise capturingRecv would end up calling itself.
            // The state lives on this thread's stack and so outlasts serveConnection.
            state.plainRecv = connection->frecv;
            connection->user = &state;
            connection->frecv = capturingRecv;
            // gSOAP reads a negative timeout as microseconds: 5000 ms becomes -5000000.
            connection->recv_timeout = connection->send_timeout = -core_->options.idleTimeoutMs * 1000;
            if (!https_ || soap_ssl_accept(connection) == SOAP_OK)
                core_->serveConnection(connection, id);
            {
                // Removed from the list before the socket is closed: the system may reuse the
                // number at once, and stop() could then shut down a stranger's connection.
                std::lock_guard guard(core_->connectionsMutex);
                core_->openSockets.erase(id);
            }
            soap_force_closesock(connection);
            deleteContext(connection);
        });
    }
}

std::string AnalysisService::baseAddress(const std::string& host) const {
    return std::string(https_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + "/";
}

// The function runs with the lock held, so a CallFrame being set up waits until it returns.
void AnalysisService::withData(const std::function<void(ServiceData&)>& fn) {
    std::lock_guard guard(core_->mutex);
    fn(core_->data);
}

// Queues the outcome `times` times behind those already waiting for the operation. Each call of
// that operation takes one from the front; zero times adds nothing.
void AnalysisService::script(const std::string& operation, Outcome outcome, int times) {
    std::lock_guard guard(core_->mutex);
    for (int i = 0; i < times; ++i)
        core_->script[operation].push_back(outcome);
}

void AnalysisService::clearScript() {
    std::lock_guard guard(core_->mutex);
    core_->script.clear();
}

std::vector<RecordedRequest> AnalysisService::requests() const {
    std::lock_guard guard(core_->mutex);
    return core_->requests;
}

// The other overload takes the lock and returns a copy, so the matches can be moved out of it
// without touching the stored records.
std::vector<RecordedRequest> AnalysisService::requests(const std::string& operation) const {
    std::vector<RecordedRequest> matching;
    for (RecordedRequest& request : requests())
        if (request.operation == operation)
            matching.push_back(std::move(request));
    return matching;
}

int AnalysisService::inFlight() const {
    std::lock_guard guard(core_->mutex);
    return core_->inFlight;
}

int AnalysisService::maxInFlight() const {
    std::lock_guard guard(core_->mutex);
    return core_->maxInFlight;
}

void AnalysisService::clearRequests() {
    std::lock_guard guard(core_->mutex);
    core_->requests.clear();
}

// Does the work common to the operations before a handler acts: record the request, check the
// account, take the scripted outcome, wait if told to, and set status_ if the answer is already
// decided. The lock is taken here and kept for the life of the frame, apart from the waits.
CallFrame::CallFrame(struct soap* soap, const char* service, const char* operation, bool requireAccount)
    : soap_(soap), connection_(static_cast<Connection*>(soap->user)), core_(connection_->core),
      lock_(core_->mutex) {
    RecordedRequest request;
    request.operation = operation;
    request.service = service;
    request.path = soap->path;
    request.soapAction = soap->action ? soap->action : "";
    request.connectionId = connection_->id;
    const std::string& raw = connection_->received;
    // The blank line ends the HTTP header, and the body starts four bytes further on. Without one,
    // all the bytes count as header and the body is empty.
    const size_t headerEnd = raw.find("\r\n\r\n");
    request.httpHeader = raw.substr(0, headerEnd);
    request.body = headerEnd == std::string::npos ? std::string() : raw.substr(headerEnd + 4);
    if (const _wsse__UsernameToken* token = soap_wsse_UsernameToken(soap, nullptr)) {
        request.tokenPresent = true;
        request.userName = token->Username ? token->Username : "";
        if (const Account* found = core_->data.findAccount(request.userName);
            found && soap_wsse_verify_Password(soap, found->password.c_str()) == SOAP_OK)
            account_ = *found;
    }
    // A failed password check leaves its error in the context. Clearing it lets the code below
    // decide on the answer, and the missing account_ still tells of the failure.
    soap->error = SOAP_OK;
    soap->header = nullptr; // answers carry no header: never the request's token back
    request.authenticated = account_.has_value();
    core_->requests.push_back(request);
    if (auto queued = core_->script.find(operation);
        queued != core_->script.end() && !queued->second.empty()) {
        outcome_ = queued->second.front();
        queued->second.pop_front();
    }
    // Counted before any delay, so two calls waiting at the same time give a maximum of 2.
    core_->maxInFlight = std::max(core_->maxInFlight, ++core_->inFlight);
    // The lock is given up during a wait so that other calls can proceed and inFlight() can be
    // read meanwhile; it is taken again before shared state is used.
    if (outcome_.delayMs == Outcome::untilClientGivesUp) {
        lock_.unlock();
        core_->waitForHangUp(soap->socket);
        lock_.lock();
    } else if (outcome_.delayMs > 0) {
        lock_.unlock();
        core_->sleepUnlessStopping(outcome_.delayMs);
        lock_.lock();
    }
    // A refused login goes before the scripted outcome, which has nevertheless been taken from the
    // queue by now.
    if (requireAccount && !account_) {
        status_ = soap_wsse_fault(soap, wsse__FailedAuthentication, nullptr);
        return;
    }
    switch (outcome_.kind) {
    // The fault keeps a pointer to its text until it is sent, after this frame: the context owns a copy.
    case Outcome::ServerFault:
        status_ = soap_receiver_fault(soap, soap_strdup(soap, outcome_.text.c_str()), nullptr);
        break;
    case Outcome::ClientFault:
        status_ = soap_sender_fault(soap, soap_strdup(soap, outcome_.text.c_str()), nullptr);
        break;
    case Outcome::HttpError:
        status_ = writeRaw(outcome_.httpStatus, "<html><body>" + outcome_.text + "</body></html>");
        break;
    case Outcome::EmptyBody:
        status_ = writeRaw(200, "");
        break;
    case Outcome::WrongElement:
        status_ = writeRaw(200, "<ns3:somethingElse/>");
        break;
    // The remaining kinds leave the answer to the handler; Drop takes effect later, in finish().
    default:
        break;
    }
}

// The lock member is released after this body has run, so the count changes under the mutex.
CallFrame::~CallFrame() {
    --core_->inFlight;
}

// For Drop, the handler's work is done but no answer goes out: SOAP_STOP tells gSOAP to send
// nothing, and clearing keep_alive ends the connection.
int CallFrame::finish() {
    if (outcome_.kind != Outcome::Drop)
        return SOAP_OK;
    connection_->dropped = true;
    soap_->keep_alive = 0;
    return SOAP_STOP;
}

int CallFrame::answerRaw(const std::string& bodyXml) {
    return writeRaw(200, bodyXml);
}

int CallFrame::writeRaw(int httpStatus, const std::string& body) {
    const bool envelope = httpStatus == 200;
    const std::string content =
        envelope ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                   "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                   "xmlns:ns3=\"http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws\">"
                   "<SOAP-ENV:Body>" +
                       body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>"
                 : body;
    const std::string message = "HTTP/1.1 " + std::to_string(httpStatus) + (envelope ? " OK" : " Error") +
                                "\r\nContent-Type: " + (envelope ? "text/xml" : "text/html") +
                                "; charset=utf-8\r\nContent-Length: " + std::to_string(content.size()) +
                                "\r\nConnection: close\r\n\r\n" + content;
    // Sends the complete message past gSOAP's own response code; SOAP_STOP then keeps the library
    // from adding a second answer.
    soap_->fsend(soap_, message.data(), message.size());
    connection_->dropped = true;
    soap_->keep_alive = 0;
    return SOAP_STOP;
}

} // namespace analysis
