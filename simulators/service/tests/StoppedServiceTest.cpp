// A stopped service refuses connections, and its port stays its own: tests that expect a refusal
// must not reach another test's server, nor connect to themselves through a recycled port.
#include "simulators/service/AnalysisService.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopbackPort(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// errno of connecting to, or binding, the port; 0 when it worked.
int errorOf(int port, bool bindIt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackPort(port);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const int result = bindIt ? ::bind(fd, raw, sizeof address) : ::connect(fd, raw, sizeof address);
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

TEST(StoppedService, RefusesConnectionsAndKeepsItsPort) {
    analysis::AnalysisService service;
    ASSERT_TRUE(service.start()) << service.error();
    const int port = service.port();
    EXPECT_EQ(errorOf(port, false), 0);
    service.stop();
    EXPECT_EQ(errorOf(port, false), ECONNREFUSED);
    EXPECT_EQ(errorOf(port, true), EADDRINUSE) << "another server could take the stopped port";
}

} // namespace
