#pragma once

#include "stdsoap2.h" // the system's sockets

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A forwarding HTTP proxy on 127.0.0.1 (an ephemeral port), on both systems: CONNECT tunnels and
// requests in absolute form ("POST http://127.0.0.1:<port>/path"), to 127.0.0.1 (or localhost)
// only. Every
// request it receives is recorded with its header. With credentials set, a request whose
// Proxy-Authorization does not carry exactly them (Basic) is answered 407 and goes no further. A
// forwarded request loses its Proxy-Authorization, as a real proxy's does, and closes after its
// answer.
class LoopbackHttpProxy {
public:
    struct Request {
        std::string line;    // "CONNECT localhost:443 HTTP/1.1"
        std::string headers; // the header lines as received
        // The value of a header field (the first of that name, case-insensitive); empty when absent.
        std::string field(const std::string& name) const;
        // The "user:password" bytes of a Basic Proxy-Authorization; empty when there is none.
        std::string credentials() const;
    };

    // credentials: the "user:password" bytes the proxy asks for; empty: it asks for none.
    explicit LoopbackHttpProxy(std::string credentials = {});
    ~LoopbackHttpProxy();
    LoopbackHttpProxy(const LoopbackHttpProxy&) = delete;
    LoopbackHttpProxy& operator=(const LoopbackHttpProxy&) = delete;

    int port() const { return port_; }
    std::vector<Request> requests() const;

private:
    void acceptLoop();
    void serve(SOAP_SOCKET client);
    // A socket the stop shuts down (closed at once when the proxy is stopping), and its close.
    SOAP_SOCKET track(SOAP_SOCKET socket);
    void forget(SOAP_SOCKET socket);

    std::string credentials_;
    struct soap* acceptor_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<SOAP_SOCKET> open_;
    std::vector<std::thread> connections_;
    std::thread acceptorThread_;
};

} // namespace testsupport
