/*
 * Runs calls against two SOAP services over reusable gSOAP contexts, one ProxySlot each. Handles
 * made by share() use one Core: its lock admits one call at a time, while a separate mutex guards
 * the settings, so setters need not wait for a call. A CallScope takes the lock, copies the
 * settings, checks and fills the context, and empties it again at its end. In between, wrapped
 * gSOAP callbacks count, watch and abort the traffic, finding their slot through soap->user.
 * Failures are kept per thread, so they must be read on the thread that made the call.
 */
#include "webservice/WSApi.h"

#include "platform/os/Network.h"
#include "platform/os/SystemTrust.h"
#include "webservice/Conversions.h"
#include "webservice/FailureClassification.h"
#include "webservice/ProxyAuthorization.h"
#include "webservice/TlsHostCheck.h"
#include "webservice/WSApiInternals.h"
#include "wsseapi-lite.h"

#include <QHostAddress>
#include <QUrl>
#include <QtGlobal>
#include <pthread.h>

namespace {

// The longest time finalize() waits for a running call before it leaves the contexts in place.
constexpr auto kFinalizeWait = std::chrono::seconds(5);

// Outcome of the calling thread's last operation.
struct Outcome {
    QString failure;
    ServiceFailure cause;
    // True once bytes of the request were handed to the send callback, even if that send then
    // failed.
    bool left = false;
};

// A thread key rather than thread_local: MinGW frees a thread_local's storage at thread exit before
// running its destructor, which then writes into freed heap memory. The key's destructor frees the
// thread's outcome when the thread ends.
Outcome& outcome() {
    // The static's initialiser runs once for the whole process, even when several threads arrive
    // together, so all threads share one key and each has its own value under it.
    static const pthread_key_t key = [] {
        pthread_key_t created{};
        if (pthread_key_create(&created, [](void* held) { delete static_cast<Outcome*>(held); }) != 0)
            qFatal("Web service: no thread key for the call outcome");
        return created;
    }();
    auto* current = static_cast<Outcome*>(pthread_getspecific(key));
    // A thread that has stored nothing yet reads null; its outcome is made on first use.
    if (!current) {
        current = new Outcome;
        pthread_setspecific(key, current);
    }
    return *current;
}

// gSOAP's time-out form: whole seconds, or negative microseconds; 0 is none.
int contextTimeout(std::chrono::milliseconds timeout) {
    // Examples: 30000 ms gives 30, meaning seconds; 1500 ms is not a whole second and gives
    // -1500000, meaning microseconds; 0 or less gives 0, no time-out.
    if (timeout.count() <= 0)
        return 0;
    if (timeout.count() % 1000 == 0)
        return static_cast<int>(timeout.count() / 1000);
    return -static_cast<int>(timeout.count() * 1000);
}

void applyTimeouts(struct soap* soap, std::chrono::milliseconds io, std::chrono::milliseconds connect) {
    soap->recv_timeout = contextTimeout(io);
    soap->send_timeout = contextTimeout(io);
    soap->connect_timeout = contextTimeout(connect);
    soap->accept_timeout = contextTimeout(connect);
}

// An empty path must reach gSOAP as null, its form for no file, because an empty string would be
// taken as a file name.
const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Joins with exactly one slash where base has at most one at its end: "a" and "a/" with suffix "s"
// both give "a/s".
std::string serviceAddress(const std::string& base, const std::string& suffix) {
    if (!base.empty() && base.back() == '/')
        return base + suffix;
    return base + "/" + suffix;
}

// Names are not resolved: apart from localhost in any letter case, only a literal loopback IP
// address passes. Any other name parses to a null address and counts as remote, even if it would
// resolve to this machine.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A port written in the address wins; otherwise the scheme decides, 443 for https and 80 for http.
int endpointPort(const ServiceEndpoint& endpoint) {
    return QUrl(QString::fromStdString(endpoint.address))
        .port(endpoint.scheme == ServiceEndpoint::Scheme::Https ? 443 : 80);
}

// A failure found before anything was sent.
ServiceFailure refusedBeforeSending(ServiceFailureKind kind, const ServiceEndpoint& endpoint) {
    ServiceFailure cause;
    cause.kind = kind;
    cause.host = QString::fromStdString(endpoint.host);
    cause.port = endpoint.host.empty() ? 0 : endpointPort(endpoint);
    return cause;
}

WSApi::ProxySlot* slotOf(struct soap* soap) {
    return static_cast<WSApi::ProxySlot*>(soap->user);
}

// The socket is published under the mutex because abortRunningCall reads it from another thread.
// The mutex is released before sending, or an abort would have to wait for the very send it is
// meant to end. Bytes are counted before the send, so one that fails midway still counts as having
// left.
int countingSend(struct soap* soap, const char* data, std::size_t length) {
    WSApi::ProxySlot* slot = slotOf(soap);
    {
        std::lock_guard guard(slot->socketMutex);
        slot->activeSocket = soap->socket;
    }
    slot->bytesSent += length;
    return slot->plainSend(soap, data, length);
}

// The SOAP layer reports a read time-out and a closed connection alike; a peek at the socket after
// an empty read tells them apart (a closed one reads as end of file, a silent one would block).
std::size_t watchedRecv(struct soap* soap, char* data, std::size_t length) {
    WSApi::ProxySlot* slot = slotOf(soap);
    const std::size_t received = slot->plainRecv(soap, data, length);
    if (received == 0 && soap_valid_socket(soap->socket)) {
        // Rewritten at each empty read on a valid socket and otherwise cleared by prepareContext,
        // so recordTransportFailure sees the state of the last empty read of this call.
        slot->readStalled = network::readWouldBlock(std::intptr_t(soap->socket));
    }
    return received;
}

// Under the test seam the hook sees where a connection really goes (the proxy when one is set),
// and nothing but loopback is opened, whatever the hook answers.
SOAP_SOCKET checkedOpen(struct soap* soap, const char* endpoint, const char* host, int port) {
    WSApi::ProxySlot* slot = slotOf(soap);
    if (slot->connectHook && *slot->connectHook) {
        const bool proxied = soap->proxy_host && *soap->proxy_host;
        const std::string target = proxied ? soap->proxy_host : host;
        const int targetPort = proxied ? soap->proxy_port : port;
        const bool allowed = (*slot->connectHook)(target, targetPort);
        if (!allowed || !isLoopbackHost(QString::fromStdString(target))) {
            // The host is copied into the context's memory because target is a local string, while
            // the fault text is read after this function has returned.
            soap_set_receiver_error(soap, "connection refused by the test seam",
                                    soap_strdup(soap, target.c_str()), SOAP_TCP_ERROR);
            return SOAP_INVALID_SOCKET;
        }
    }
    // Cleared first, since trackedClose fills it while a failed open closes its socket; an error
    // from an earlier connection must not be taken for this one.
    slot->closedSocketError = 0;
    const SOAP_SOCKET opened = slot->plainOpen(soap, endpoint, host, port);
    // While the SOAP layer waits for a connect to complete it watches only for the socket to
    // become writable; Windows reports a refused connect as an exception instead, so the wait ends
    // as a time-out with no error number. The socket's own error, read as it was closed, tells.
    if (!soap_valid_socket(opened) && soap->error == SOAP_TCP_ERROR && soap->errnum == 0)
        soap->errnum = slot->closedSocketError;
    return opened;
}

// The proxy's credentials go in a header made here, not by the SOAP layer, which builds it in a
// fixed buffer that cuts a long password and overruns with a longer one. They go to the proxy
// alone: with every request of plain http, with only the CONNECT request of a tunnel, never
// through it to the service.
int postHeaderWithProxyCredentials(struct soap* soap, const char* key, const char* value) {
    WSApi::ProxySlot* slot = slotOf(soap);
    // gSOAP ends a header block by posting a null key and null value, so the extra line goes in
    // just before that. Over https with a proxy, the CONNECT request has status SOAP_CONNECT and
    // gets the line; the request that follows through the tunnel has another status and does not.
    const bool headerEnds = !key && !value;
    const bool toProxy = !slot->tunnelled || soap->status == SOAP_CONNECT;
    if (headerEnds && toProxy && !slot->proxyAuthorization.empty()) {
        if (const int error =
                slot->plainPostHeader(soap, "Proxy-Authorization", slot->proxyAuthorization.c_str()))
            return error;
    }
    return slot->plainPostHeader(soap, key, value);
}

int trackedClose(struct soap* soap, SOAP_SOCKET socket) {
    WSApi::ProxySlot* slot = slotOf(soap);
    // Held until the socket is closed, so that abortRunningCall cannot shut down a number the
    // system has already given to a new socket. The pending error is read before the close, as it
    // is gone with the socket afterwards.
    std::lock_guard guard(slot->socketMutex);
    if (slot->activeSocket == socket)
        slot->activeSocket = SOAP_INVALID_SOCKET;
    slot->closedSocketError = network::pendingError(std::intptr_t(socket));
    return slot->plainClose(soap, socket);
}

// Keep-alive, UTF-8 texts both ways, and a TLS client context that verifies the server.
template <class Proxy> std::unique_ptr<Proxy> setUpProxy(WSApi::ProxySlot& slot, const std::string& caFile) {
    auto proxy =
        std::make_unique<Proxy>(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    struct soap* soap = proxy.get();
    const int tls = soap_ssl_client_context(soap, SOAP_SSL_DEFAULT | SOAP_TLSv1_2 | SOAP_TLSv1_3, nullptr,
                                            nullptr, orNull(caFile), nullptr, nullptr);
    // The system's authorities are added only without a CA file, so a given file replaces them
    // instead of extending them.
    if (tls == SOAP_OK && caFile.empty())
        systemtrust::addSystemAuthorities(soap->ctx);
    // The failure is kept as text in the slot instead of being thrown; prepareContext then refuses
    // each call on this slot until finalize() replaces it.
    if (tls != SOAP_OK)
        slot.tlsError =
            QStringLiteral("TLS set-up failed: %1").arg(wsapi_detail::describeSoapError(soap, tls));
    // The callbacks find their slot through soap->user, and the original functions have to be
    // saved before they are replaced, or each wrapper would call itself.
    soap->user = &slot;
    slot.plainSend = soap->fsend;
    slot.plainClose = soap->fclosesocket;
    slot.plainOpen = soap->fopen;
    slot.plainRecv = soap->frecv;
    slot.plainPostHeader = soap->fposthdr;
    soap->fsend = countingSend;
    soap->fposthdr = postHeaderWithProxyCredentials;
    soap->frecv = watchedRecv;
    soap->fclosesocket = trackedClose;
    soap->fopen = checkedOpen;
    return proxy;
}

} // namespace

namespace wsapi_detail {

void recordFailure(const QString& reason) {
    outcome().failure = reason;
    qWarning("Web service: %s", qUtf8Printable(reason));
}

void recordCause(const ServiceFailure& cause) {
    outcome().cause = cause;
}

// Has to run while the call scope is still alive and on the calling thread: the scope's end frees
// the fault texts and clears proxy_host, and the certificate error is kept per thread.
void recordTransportFailure(struct soap* soap, int status, const char* operation,
                            const ServiceEndpoint& endpoint) {
    recordFailure(
        QStringLiteral("%1: %2").arg(QString::fromLatin1(operation), describeSoapError(soap, status)));
    TransportReport report;
    report.status = status;
    report.errnum = soap->errnum;
    // Both the returned pointer and the text it points to can be null, hence the double test here
    // and below.
    const char** fault = soap_faultstring(soap);
    report.fault = fault && *fault ? *fault : "";
    const char** detail = soap_faultdetail(soap);
    report.detail = detail && *detail ? *detail : "";
    report.verifyError = lastCertificateVerifyError();
    report.readStalled = slotOf(soap)->readStalled;
    if (soap->proxy_host) {
        report.proxyHost = soap->proxy_host;
        report.proxyPort = soap->proxy_port;
    }
    recordCause(
        classifyTransportFailure(report, QString::fromStdString(endpoint.host), endpointPort(endpoint)));
}

void recordRequestLeft(bool left) {
    outcome().left = left;
}

// The certificate error keeps the first value since its reset, so without this an earlier call's
// error would be blamed for a later failure.
void resetOutcome() {
    outcome() = Outcome();
    resetCertificateVerifyError();
}

// Covers the one case the service host alone does not show: http to a loopback service looks
// local, yet a remote proxy would receive the request with its plain-text password. With https, or
// with a loopback proxy, the answer is false.
bool proxyCarriesPasswordInClear(const ServiceEndpoint& endpoint, const std::string& proxyHost) {
    return endpoint.scheme == ServiceEndpoint::Scheme::Http &&
           isLoopbackHost(QString::fromStdString(endpoint.host)) && !proxyHost.empty() &&
           !isLoopbackHost(QString::fromStdString(proxyHost));
}

// Names the remote host the password would reach in clear: the service, or else the proxy.
QString transportRefusal(const ServiceEndpoint& endpoint, const std::string& proxyHost) {
    // An empty result means the call may go on. Https passes whatever the proxy, since the
    // password then travels inside TLS.
    if (endpoint.scheme != ServiceEndpoint::Scheme::Http)
        return {};
    const QString service = QString::fromStdString(endpoint.host);
    if (!isLoopbackHost(service))
        return QStringLiteral("refusing to send the password in clear over http to %1; use an https address")
            .arg(service);
    if (proxyCarriesPasswordInClear(endpoint, proxyHost))
        return QStringLiteral("refusing to send the password in clear over http through the proxy %1; use an "
                              "https address")
            .arg(QString::fromStdString(proxyHost));
    return {};
}

// Builds the text from the parts that exist: status 12 with code "A" and string "B" gives "error
// 12 A: B", and without both just "error 12".
QString describeSoapError(struct soap* soap, int status) {
    QString text = QStringLiteral("error %1").arg(status);
    if (status == SOAP_NO_TAG)
        return text + QStringLiteral(" (the response holds no element)");
    const char** code = soap_faultcode(soap);
    const char** string = soap_faultstring(soap);
    if (code && *code)
        text += QStringLiteral(" %1").arg(QString::fromUtf8(*code));
    if (string && *string)
        text += QStringLiteral(": %1").arg(QString::fromUtf8(*string));
    return text;
}

} // namespace wsapi_detail

WSApi::ProxySlot::~ProxySlot() {
    // Empty until prepareIn has made a proxy, and calling an empty std::function would throw. The
    // proxy is deleted here in the body because its close callback still uses the slot's mutex and
    // saved functions.
    if (deleteProxy)
        deleteProxy();
}

// Holds the call lock for the scope's whole life and works on a copy of the settings, so a setter
// on another thread affects the next call and not this one.
WSApi::CallScope::CallScope(WSApi& api, Timeouts timeouts)
    : api_(api), lock_(api.core_->lock), settings_(api.snapshot()), timeouts_(timeouts) {}

WSApi::CallScope::~CallScope() {
    // Null when the call was refused before the context was touched; there is then nothing to
    // clean up or record.
    if (!slot_)
        return;
    struct soap* soap = slot_->context;
    wsapi_detail::recordRequestLeft(slot_->bytesSent > 0);
    // soap_destroy has to come before soap_end: it runs the destructors of the C++ objects, whose
    // memory soap_end then frees along with the rest, including the security header.
    soap_destroy(soap);
    soap_end(soap);
    // Nothing may point into this call's snapshot once it is gone.
    soap->header = nullptr;
    *slot_->endpoint = nullptr;
    soap->proxy_host = nullptr;
    slot_->proxyAuthorization.clear();
    // An upload's longer limits must not stay on the context between calls.
    applyTimeouts(soap, settings_.timeout, settings_.connectTimeout());
}

// Checks in order: TLS set-up, address, password in clear, host check. Each refusal records a text
// and a cause and returns null with slot_ still unset, so nothing is sent and the destructor
// leaves the context alone. Only after the last check is the context filled for this call.
struct soap* WSApi::CallScope::prepareContext(ProxySlot& slot, const std::string& address) {
    endpoint_ = serviceEndpoint(address);
    if (!slot.tlsError.isEmpty()) {
        wsapi_detail::recordFailure(slot.tlsError);
        wsapi_detail::recordCause(refusedBeforeSending(ServiceFailureKind::TlsFailed, endpoint_));
        return nullptr;
    }
    if (!endpoint_.refusal.isEmpty()) {
        wsapi_detail::recordFailure(endpoint_.refusal);
        wsapi_detail::recordCause(refusedBeforeSending(ServiceFailureKind::InvalidAddress, endpoint_));
        return nullptr;
    }
    if (const QString refusal = wsapi_detail::transportRefusal(endpoint_, settings_.proxyHost);
        !refusal.isEmpty()) {
        wsapi_detail::recordFailure(refusal);
        ServiceFailure cause = refusedBeforeSending(ServiceFailureKind::PlainHttpRefused, endpoint_);
        // The cause should name the host that would have seen the password, here the proxy and not
        // the loopback service. A port of -1, not set, is reported as 0.
        if (wsapi_detail::proxyCarriesPasswordInClear(endpoint_, settings_.proxyHost)) {
            cause.host = QString::fromStdString(settings_.proxyHost);
            cause.port = std::max(settings_.proxyPort, 0);
        }
        wsapi_detail::recordCause(cause);
        return nullptr;
    }
    struct soap* soap = slot.context;
    if (endpoint_.scheme == ServiceEndpoint::Scheme::Https &&
        !requireHostInSubjectAltNames(soap, endpoint_.host)) {
        wsapi_detail::recordFailure(
            QStringLiteral("TLS set-up failed: cannot check %1").arg(QString::fromStdString(endpoint_.host)));
        wsapi_detail::recordCause(refusedBeforeSending(ServiceFailureKind::TlsFailed, endpoint_));
        return nullptr;
    }
    slot_ = &slot;
    slot.bytesSent = 0;
    slot.readStalled = false;
    // applyProxySettings: port -1 (not set) means a direct connection.
    const bool useProxy = !settings_.proxyHost.empty() && settings_.proxyPort >= 0;
    // Borrowed from settings_, which lives as long as this scope; the destructor sets it back to
    // null.
    soap->proxy_host = useProxy ? settings_.proxyHost.c_str() : nullptr;
    soap->proxy_port = useProxy ? settings_.proxyPort : 0;
    // Never the SOAP layer's own proxy_userid and proxy_passwd (see postHeaderWithProxyCredentials).
    slot.proxyAuthorization =
        useProxy ? basicProxyAuthorization(settings_.proxyUser, settings_.proxyPassword) : std::string();
    slot.tunnelled = endpoint_.scheme == ServiceEndpoint::Scheme::Https;
    if (timeouts_ == Timeouts::Upload)
        applyTimeouts(soap, settings_.uploadTimeout, settings_.connectTimeout());
    else
        applyTimeouts(soap, settings_.timeout, settings_.connectTimeout());
    // A response replaces the header: the token is written again before every call.
    soap_wsse_add_UsernameTokenText(soap, "Id", settings_.userName.c_str(), settings_.password.c_str());
    return soap;
}

// The context is made on first use and kept for later calls, which allows connections to be
// reused. The CA file is therefore read from the settings of that first call, and a later change
// has no effect until finalize() has replaced the slot.
template <class Proxy> Proxy* WSApi::CallScope::prepareIn(ProxySlot& slot, const std::string& address) {
    if (!slot.context) {
        auto proxy = setUpProxy<Proxy>(slot, settings_.caFile);
        slot.context = proxy.get();
        slot.endpoint = &proxy->soap_endpoint;
        // Ownership passes to this function object, which ~ProxySlot runs. It holds a raw pointer
        // because std::function needs a copyable callable; context and endpoint only point into
        // the same proxy.
        slot.deleteProxy = [proxy = proxy.release()] { delete proxy; };
    }
    // Points at the core's hook itself, so a hook set later is seen without making a new context.
    slot.connectHook = &api_.core_->connectHook;
    if (!prepareContext(slot, address))
        return nullptr;
    *slot.endpoint = endpoint_.address.c_str();
    return static_cast<Proxy*>(slot.context);
}

template <> AccountServiceBindingProxy* WSApi::CallScope::prepare<AccountServiceBindingProxy>() {
    return prepareIn<AccountServiceBindingProxy>(*api_.core_->accountSlot, settings_.accountAddress);
}

template <>
ExternalUploader63ServiceBindingProxy* WSApi::CallScope::prepare<ExternalUploader63ServiceBindingProxy>() {
    return prepareIn<ExternalUploader63ServiceBindingProxy>(*api_.core_->uploaderSlot,
                                                            settings_.uploaderAddress);
}

WSApi::WSApi() : core_(std::make_shared<Core>()) {}

WSApi::WSApi(std::shared_ptr<Core> core) : core_(std::move(core)) {}

WSApi::~WSApi() = default;

std::unique_ptr<WSApi> WSApi::share() const {
    // The new handle shares settings, contexts and the call lock with this one. Plain new is used
    // because make_unique could not reach a non-public constructor.
    return std::unique_ptr<WSApi>(new WSApi(core_));
}

WSApi& WSApi::global() {
    static WSApi instance;
    return instance;
}

void WSApi::initialize() {
    // The TLS start-up is done once per process, while the defaults below are written again at
    // each call, so settings made earlier for the proxy port and time-out are lost.
    static std::once_flag tlsStarted;
    std::call_once(tlsStarted, [] {
        soap_ssl_init();
        // A peer that closes during a TLS write would otherwise end the program with SIGPIPE.
        network::ignoreBrokenPipes();
    });
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.proxyPort = -1;
    core_->settings.timeout = defaultTimeout;
}

void WSApi::finalize() {
    std::unique_lock call(core_->lock, std::defer_lock);
    // Replacing a slot deletes its context, which a running call still uses, so the call lock is
    // needed first. The wait is bounded to keep a hanging call from blocking the exit.
    if (!call.try_lock_for(kFinalizeWait)) {
        // The call's handle keeps them; they go with its last handle.
        qWarning("Web service: a call is still running at exit; its proxy is left in place");
        return;
    }
    // Fresh empty slots rather than null ones: a call made after this simply creates its proxy
    // again.
    core_->accountSlot = std::make_unique<ProxySlot>();
    core_->uploaderSlot = std::make_unique<ProxySlot>();
}

WSApi::Settings WSApi::snapshot() const {
    std::lock_guard guard(core_->settingsMutex);
    return core_->settings;
}

// The two service addresses are derived under the same lock as the base, so a snapshot cannot mix
// an old base with new addresses.
void WSApi::setServerAddress(const QString& address) {
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.serverAddress = unicodeStringToUtf8(address);
    core_->settings.accountAddress = serviceAddress(core_->settings.serverAddress, accountServiceSuffix);
    core_->settings.uploaderAddress = serviceAddress(core_->settings.serverAddress, uploaderServiceSuffix);
}

QString WSApi::getServerAddress() const {
    std::lock_guard guard(core_->settingsMutex);
    return utf8ToUnicodeString(core_->settings.serverAddress);
}

std::string WSApi::accountServiceAddress() const {
    std::lock_guard guard(core_->settingsMutex);
    return core_->settings.accountAddress;
}

std::string WSApi::uploaderServiceAddress() const {
    std::lock_guard guard(core_->settingsMutex);
    return core_->settings.uploaderAddress;
}

void WSApi::setProxy(const QString& host, int port, const QString& user, const QString& password) {
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.proxyHost = unicodeStringToUtf8(host);
    // Anything outside 0 to 65535 is stored as -1, which prepareContext takes as a direct
    // connection: 70000 becomes -1, 8080 stays.
    core_->settings.proxyPort = port < 0 || port > 65535 ? -1 : port;
    core_->settings.proxyUser = unicodeStringToUtf8(user);
    core_->settings.proxyPassword = unicodeStringToUtf8(password);
}

int WSApi::proxyPort() const {
    std::lock_guard guard(core_->settingsMutex);
    return core_->settings.proxyPort;
}

void WSApi::setCredentials(const QString& userName, const QString& password) {
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.userName = unicodeStringToUtf8(userName);
    core_->settings.password = unicodeStringToUtf8(password);
}

QString WSApi::getUserName() const {
    std::lock_guard guard(core_->settingsMutex);
    return utf8ToUnicodeString(core_->settings.userName);
}

QString WSApi::getPassword() const {
    std::lock_guard guard(core_->settingsMutex);
    return utf8ToUnicodeString(core_->settings.password);
}

// Answers for the calling thread only; asked from another thread, it gives that thread's own last
// failure or an empty text.
QString WSApi::lastError() {
    return outcome().failure;
}

ServiceFailure WSApi::lastFailureCause() {
    return outcome().cause;
}

bool WSApi::lastRequestLeft() {
    return outcome().left;
}

// Takes the socket mutexes but not the call lock, which the running call holds until it ends. The
// socket is only shut down here; closing it and clearing activeSocket is left to trackedClose on
// the thread that runs the call.
void WSApi::abortRunningCall() {
    for (ProxySlot* slot : {core_->accountSlot.get(), core_->uploaderSlot.get()}) {
        std::lock_guard guard(slot->socketMutex);
        if (slot->activeSocket != SOAP_INVALID_SOCKET)
            network::shutDown(std::intptr_t(slot->activeSocket));
    }
}

void WSApi::setCaFileForTests(const QString& path) {
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.caFile = path.toStdString();
}

void WSApi::setTimeoutsForTests(std::chrono::milliseconds call, std::chrono::milliseconds upload,
                                std::chrono::milliseconds connect) {
    std::lock_guard guard(core_->settingsMutex);
    core_->settings.timeout = call;
    core_->settings.uploadTimeout = upload;
    core_->settings.connectTimeoutForTests = connect;
}

// Takes the call lock instead of the settings mutex, so it waits for a running call to end before
// it swaps the hook.
void WSApi::setCallHookForTests(std::function<void(const char*)> hook) {
    std::lock_guard call(core_->lock);
    core_->callHook = std::move(hook);
}

void WSApi::setConnectHookForTests(std::function<bool(const std::string& host, int port)> hook) {
    std::lock_guard call(core_->lock);
    core_->connectHook = std::move(hook);
}

void WSApi::setExchangeEndHookForTests(std::function<void(const char* operation)> hook) {
    std::lock_guard call(core_->lock);
    core_->exchangeEndHook = std::move(hook);
}

// Values are in gSOAP's form, where a negative number means microseconds. All are 0 until a first
// call has created the uploader context.
WSApi::ContextTimeouts WSApi::uploaderTimeoutsForTests() {
    std::lock_guard call(core_->lock);
    const struct soap* soap = core_->uploaderSlot->context;
    if (!soap)
        return {};
    return {soap->recv_timeout, soap->send_timeout, soap->connect_timeout, soap->accept_timeout};
}

// alist holds the context's plain allocations and clist its C++ objects; the end of a call scope
// empties both, so true between calls means that data was kept.
bool WSApi::contextsHoldDataForTests() {
    std::lock_guard call(core_->lock);
    for (const ProxySlot* slot : {core_->accountSlot.get(), core_->uploaderSlot.get()})
        if (slot->context && (slot->context->alist || slot->context->clist))
            return true;
    return false;
}
