// The proxy's user name and password, through a loopback proxy in front of the loopback service.
#include "testsupport/LoopbackHttpProxy.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/QStringPrinting.h"
#include "webservice/WSApi.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackHttpProxy;
using testsupport::LoopbackService;

const char* const kUser = "u10";

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Where the received bytes part from the expected ones; empty when they are the same.
std::string difference(const std::string& received, const std::string& expected) {
    if (received == expected)
        return {};
    const auto parted = std::mismatch(received.begin(), received.end(), expected.begin(), expected.end());
    return std::to_string(received.size()) + " bytes received for " + std::to_string(expected.size()) +
           ", the first difference at byte " + std::to_string(parted.first - received.begin());
}

bool carriesProxyCredentials(const std::string& header) {
    return LoopbackHttpProxy::Request{"", header}.field("Proxy-Authorization") != "";
}

struct Transport {
    const char* name;
    bool https;
};
const Transport kTransports[] = {{"http", false}, {"https through CONNECT", true}};

// Every password the options field keeps reaches the proxy byte for byte, whatever its length in
// UTF-8, and only the proxy: with every request of plain http, with the CONNECT request alone of
// https; the service never sees it.
TEST(ProxyCredentials, ReachTheProxyWholeAndOnlyTheProxy) {
    struct Row {
        const char* name;
        std::string password; // UTF-8
    };
    const Row rows[] = {
        {"764 bytes", repeated("p", 764)},
        {"767 bytes", repeated("p", 767)},
        {"768 bytes", repeated("p", 768)},
        {"1,280 characters", repeated("p", 1280)},
        {"1,280 x a-umlaut (2,560 bytes)", repeated("\xc3\xa4", 1280)},
    };
    for (const Transport& transport : kTransports) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << transport.name << ", " << row.name);
            const std::string credentials = std::string(kUser) + ':' + row.password;
            LoopbackService loop(transport.https);
            LoopbackHttpProxy proxy(credentials);
            loop.api.setProxy(QStringLiteral("127.0.0.1"), proxy.port(), QString::fromLatin1(kUser),
                              QString::fromStdString(row.password));
            QString status;
            EXPECT_TRUE(loop.api.isAccountValid(&status)) << WSApi::lastError().toStdString();
            EXPECT_TRUE(loop.api.isAccountValid(&status))
                << "again on the kept connection: " << WSApi::lastError().toStdString();
            const auto received = proxy.requests();
            ASSERT_FALSE(received.empty());
            const std::string port = std::to_string(loop.service.port());
            const std::string line =
                transport.https ? "CONNECT localhost:" + port + ' ' : "POST http://127.0.0.1:" + port + '/';
            for (const LoopbackHttpProxy::Request& request : received) {
                EXPECT_EQ(request.line.rfind(line, 0), 0u) << request.line;
                EXPECT_EQ(difference(request.credentials(), credentials), "") << request.line;
            }
            const auto served = loop.service.requests();
            EXPECT_EQ(served.size(), 2u);
            for (const analysis::RecordedRequest& request : served)
                EXPECT_FALSE(carriesProxyCredentials(request.httpHeader))
                    << "the service saw the proxy's password";
        }
    }
}

// A proxy that refuses the credentials (407) is named as the cause, not the service, and nothing
// reaches the service.
TEST(ProxyCredentials, RefusedByTheProxyNamesTheProxy) {
    for (const Transport& transport : kTransports) {
        SCOPED_TRACE(transport.name);
        LoopbackService loop(transport.https);
        LoopbackHttpProxy proxy(std::string(kUser) + ":right");
        loop.api.setProxy(QStringLiteral("127.0.0.1"), proxy.port(), QString::fromLatin1(kUser),
                          QStringLiteral("wrong"));
        QString status;
        EXPECT_FALSE(loop.api.isAccountValid(&status));
        const ServiceFailure failure = WSApi::lastFailureCause();
        EXPECT_EQ(failure.kind, ServiceFailureKind::ProxyCredentialsRefused)
            << WSApi::lastError().toStdString();
        EXPECT_EQ(failure.hostAndPort(), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
        EXPECT_EQ(proxy.requests().size(), 1u);
        EXPECT_TRUE(loop.service.requests().empty());
    }
}

} // namespace
