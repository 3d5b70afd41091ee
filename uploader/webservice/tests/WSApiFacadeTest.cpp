// The facade's connection handling against the loopback service: addresses, credentials and
// token, keep-alive, the lock, the transport rules, TLS and the failure kinds.
#include "XmlQuery.h"
#include "testsupport/CannotRunHere.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/PrivateNetwork.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using namespace wstest;

namespace {

bool getUsers(WSApi& api, std::vector<User*>& users) {
    return api.getUsers(nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, nullptr, &users);
}

void deleteAll(std::vector<User*>& users) {
    for (User* user : users)
        delete user;
    users.clear();
}

// Lets every connection through the seam and notes its host and port.
void recordConnections(WSApi& api, std::vector<std::string>& contacted) {
    api.setConnectHookForTests([&contacted](const std::string& host, int port) {
        contacted.push_back(host + ":" + std::to_string(port));
        return true;
    });
}

// Whether the name resolves and a connection to it opens.
bool reachable(const std::string& name, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    const int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const bool connected = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    if (fd >= 0)
        ::close(fd);
    freeaddrinfo(found);
    return connected;
}

TEST(WSApiAddresses, suffixesFollowTheBase) {
    struct Row {
        const char* base;
        const char* account;
        const char* uploader;
    };
    const Row rows[] = {
        {"https://h/x/", "https://h/x/AccountService", "https://h/x/External/Uploader63"},
        {"https://h/x", "https://h/x/AccountService", "https://h/x/External/Uploader63"},
        {"", "/AccountService", "/External/Uploader63"},
    };
    WSApi api;
    api.initialize();
    for (const Row& row : rows) {
        api.setServerAddress(QString::fromUtf8(row.base));
        EXPECT_EQ(api.getServerAddress(), QString::fromUtf8(row.base));
        EXPECT_EQ(api.accountServiceAddress(), row.account);
        EXPECT_EQ(api.uploaderServiceAddress(), row.uploader);
    }
}

TEST(WSApiAddresses, proxyPortOutsideTheRangeMeansNoProxy) {
    WSApi api;
    api.initialize();
    EXPECT_EQ(api.proxyPort(), -1);
    const std::pair<int, int> rows[] = {{65535, 65535}, {0, 0}, {65536, -1}, {-5, -1}};
    for (const auto& [given, stored] : rows) {
        api.setProxy(QStringLiteral("proxy"), given, QString(), QString());
        EXPECT_EQ(api.proxyPort(), stored) << given;
    }
}

TEST(WSApiConnection, newAddressTakesEffectForExistingProxies) {
    LoopbackService loop;
    QString status;
    std::vector<User*> users;
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    ASSERT_TRUE(getUsers(loop.api, users));
    loop.api.setServerAddress(QString::fromStdString(loop.service.baseAddress() + "v2"));
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    ASSERT_TRUE(getUsers(loop.api, users));
    deleteAll(users);
    const auto requests = loop.service.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/AccountService");
    EXPECT_EQ(requests[1].path, "/External/Uploader63");
    EXPECT_EQ(requests[2].path, "/v2/AccountService");
    EXPECT_EQ(requests[3].path, "/v2/External/Uploader63");
}

TEST(WSApiConnection, everyRequestCarriesTheCurrentCredentials) {
    LoopbackService loop;
    QString status;
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    EXPECT_EQ(status, "Valid");
    loop.api.setCredentials(QStringLiteral("plain"), QStringLiteral("word"));
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    loop.api.setCredentials(QString(), QString());
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    EXPECT_EQ(status, "Invalid credentials");
    const auto requests = loop.service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].userName, "demo");
    EXPECT_EQ(requests[1].userName, "plain");
    EXPECT_TRUE(requests[1].authenticated);
    EXPECT_TRUE(requests[2].tokenPresent);
    EXPECT_EQ(requests[2].userName, "");
    EXPECT_EQ(elementText(requests[2].body, "Password"), "");
    EXPECT_EQ(requests[0].soapAction, "");
    EXPECT_NE(requests[0].httpHeader.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
}

TEST(WSApiConnection, wrongPasswordIsAFailedCall) {
    LoopbackService loop;
    loop.api.setCredentials(QStringLiteral("demo"), QStringLiteral("guess"));
    UserAccount account;
    account.userId = 77;
    TDateTime serverTime;
    int offset = 5;
    EXPECT_FALSE(loop.api.getUserInfo(&account, &serverTime, &offset));
    EXPECT_EQ(account.userId, 77);
    EXPECT_EQ(offset, 5);
    EXPECT_TRUE(WSApi::lastError().contains(QStringLiteral("authenticated")) ||
                WSApi::lastError().contains(QStringLiteral("Authentication")))
        << WSApi::lastError().toStdString();
    EXPECT_TRUE(WSApi::lastRequestLeft());
}

TEST(WSApiConnection, eachServiceKeepsOneConnectionAlive) {
    LoopbackService loop;
    QString status;
    std::vector<User*> users;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(loop.api.isAccountValid(&status));
        ASSERT_TRUE(getUsers(loop.api, users));
    }
    deleteAll(users);
    EXPECT_EQ(loop.service.connectionCount(), 2);
    const auto requests = loop.service.requests();
    for (const analysis::RecordedRequest& request : requests)
        EXPECT_EQ(request.connectionId, requests[request.service == "account" ? 0 : 1].connectionId);
    EXPECT_NE(requests[0].connectionId, requests[1].connectionId);
}

TEST(WSApiConnection, responseDataIsReleasedAfterEveryCall) {
    LoopbackService loop;
    std::vector<User*> users;
    ASSERT_TRUE(getUsers(loop.api, users));
    EXPECT_FALSE(loop.api.contextsHoldDataForTests());
    loop.service.script("getUsers", analysis::Outcome::ServerFault);
    EXPECT_FALSE(getUsers(loop.api, users));
    EXPECT_FALSE(loop.api.contextsHoldDataForTests());
    ASSERT_EQ(users.size(), 2u); // the records are the caller's own copies
    EXPECT_EQ(users[0]->lastName, QStringLiteral("\u00c4ij\u00e4l\u00e4"));
    deleteAll(users);
}

TEST(WSApiConnection, callsFromSeveralThreadsNeverOverlap) {
    LoopbackService loop;
    loop.service.script("getUsers", {analysis::Outcome::Normal, 20}, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                std::vector<User*> users;
                QString status;
                EXPECT_TRUE(getUsers(loop.api, users));
                EXPECT_TRUE(loop.api.isAccountValid(&status));
                deleteAll(users);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(loop.service.requests().size(), 24u);
    EXPECT_EQ(loop.service.maxInFlight(), 1);
}

TEST(WSApiConnection, anExceptionInsideACallLeavesTheLockFree) {
    LoopbackService loop;
    loop.api.setCallHookForTests([](const char* operation) {
        if (std::string(operation) == "getUsers")
            throw std::runtime_error("inside");
    });
    std::vector<User*> users;
    EXPECT_THROW(getUsers(loop.api, users), std::runtime_error);
    loop.api.setCallHookForTests({});
    std::thread other([&] { EXPECT_TRUE(getUsers(loop.api, users)); });
    other.join();
    EXPECT_EQ(users.size(), 2u);
    deleteAll(users);
}

TEST(WSApiTransport, passwordGoesInClearOnlyToLoopback) {
    struct Row {
        std::string base;
        std::string proxyHost;
        bool allowed;
    };
    LoopbackService loop;
    std::vector<std::string> contacted;
    recordConnections(loop.api, contacted);
    const std::string port = std::to_string(loop.service.port());
    const Row rows[] = {
        {"http://127.0.0.1:" + port + "/", "", true},
        {"http://localhost:" + port + "/", "", true},
        {"http://zeredira.havelmoor.example/", "", false},
        {"http://10.1.2.3:" + port + "/", "", false},
        {"http://127.0.0.1:" + port + "/", "proxy.example", false},
        {"ftp://127.0.0.1:" + port + "/", "", false},
        {"127.0.0.1:" + port, "", false},
    };
    for (const Row& row : rows) {
        contacted.clear();
        loop.api.setServerAddress(QString::fromStdString(row.base));
        loop.api.setProxy(QString::fromStdString(row.proxyHost), 3128, QString(), QString());
        QString status;
        EXPECT_EQ(loop.api.isAccountValid(&status), row.allowed) << row.base << " " << row.proxyHost;
        if (!row.allowed) {
            EXPECT_FALSE(WSApi::lastRequestLeft()) << row.base;
            EXPECT_TRUE(contacted.empty()) << row.base << " " << row.proxyHost << ": " << contacted.front();
        }
    }
    EXPECT_EQ(loop.service.requests().size(), 2u);
}

// The same rule where the names resolve: in network namespaces of its own the test names a test
// host on which a second service listens, so each refused row would reach it but for the refusal.
// The connect seam sees nothing, that service hears nothing, and the refusal says why.
TEST(WSApiTransport, clearPasswordIsRefusedBeforeConnectingToHostsThatResolve) {
    const std::string testHost = "198.51.100.7";
    const PrivateNetworkRun run =
        runInPrivateNetwork({{"zeredira.havelmoor.example", testHost}, {"proxy.example", testHost}});
    if (!run.unavailable.empty())
        CANNOT_RUN_HERE("no private network namespace: " << run.unavailable);
    if (!run.inside)
        return;
    analysis::AnalysisService remote{sampleServiceData()};
    analysis::ServiceOptions remoteOptions;
    remoteOptions.host = testHost;
    ASSERT_TRUE(remote.start(remoteOptions)) << remote.error();
    const std::string remotePort = std::to_string(remote.port());
    ASSERT_TRUE(reachable("zeredira.havelmoor.example", remotePort)) << "the name leads to the test host";
    ASSERT_TRUE(reachable("proxy.example", remotePort));

    LoopbackService loop;
    std::vector<std::string> contacted;
    recordConnections(loop.api, contacted);
    const std::string loopPort = std::to_string(loop.service.port());
    struct Row {
        const char* name;
        std::string base;
        std::string proxyHost;
        const char* named; // the host the refusal names; null: not looked at
    };
    const Row rows[] = {
        {"service host by name", "http://zeredira.havelmoor.example:" + remotePort + "/", "",
         "zeredira.havelmoor.example"},
        {"service host by address", "http://" + testHost + ":" + remotePort + "/", "", "198.51.100.7"},
        {"proxy by name", "http://127.0.0.1:" + loopPort + "/", "proxy.example", nullptr},
        {"proxy by address", "http://localhost:" + loopPort + "/", testHost, nullptr},
    };
    const QString refusal = QStringLiteral("refusing to send the password in clear over http");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        contacted.clear();
        loop.api.setServerAddress(QString::fromStdString(row.base));
        loop.api.setProxy(QString::fromStdString(row.proxyHost), remote.port(), QString(), QString());
        QString status;
        EXPECT_FALSE(loop.api.isAccountValid(&status));
        EXPECT_TRUE(contacted.empty()) << contacted.front();
        EXPECT_TRUE(WSApi::lastError().startsWith(refusal)) << WSApi::lastError().toStdString();
        if (row.named) {
            EXPECT_TRUE(WSApi::lastError().contains(QLatin1String(row.named)))
                << WSApi::lastError().toStdString();
        }
        EXPECT_FALSE(WSApi::lastRequestLeft());
    }
    EXPECT_TRUE(remote.requests().empty()) << remote.requests().front().body;

    // Loopback in clear goes through, past the seam.
    contacted.clear();
    loop.api.setServerAddress(QString::fromStdString("http://127.0.0.1:" + loopPort + "/"));
    loop.api.setProxy(QString(), -1, QString(), QString());
    QString status;
    EXPECT_TRUE(loop.api.isAccountValid(&status)) << WSApi::lastError().toStdString();
    EXPECT_EQ(contacted, std::vector<std::string>{"127.0.0.1:" + loopPort});
}

// The SOAP layer reads everything before an "@" as user information, also in a path, query or
// fragment: each form must reach the host the transport rules judged, or be refused. The seam sees
// every connection about to open and lets only loopback ones through, so nothing ever leaves.
TEST(WSApiTransport, addressReachesTheHostItWasJudgedBy) {
    struct Row {
        const char* name;
        const char* base; // %1: the loopback service's port
        bool https;
        const char* contacted; // host of the one connection opened; empty: refused before any
        const char* path;      // request path the service saw
    };
    const Row rows[] = {
        {"at-sign in the path", "http://127.0.0.1:%1/@192.0.2.2:18090/", false, "127.0.0.1",
         "/%40192.0.2.2:18090/AccountService"},
        {"at-sign in the path, https", "https://localhost:%1/@192.0.2.2:18090/", true, "localhost",
         "/%40192.0.2.2:18090/AccountService"},
        {"at-sign in a query", "http://127.0.0.1:%1/?x=@192.0.2.2:18090/", false, "", ""},
        {"at-sign in a fragment", "http://127.0.0.1:%1/#@192.0.2.2:18090/", false, "", ""},
        {"query without an at-sign", "http://127.0.0.1:%1/?x=1", false, "", ""},
        {"user and password before the host", "http://user:pw@127.0.0.1:%1/", false, "", ""},
        {"remote host as the user", "http://192.0.2.2:18090@127.0.0.1:%1/", false, "", ""},
        {"loopback as the user", "http://127.0.0.1:%1@192.0.2.2:18090/", false, "", ""},
        {"backslash before the at-sign", "http://127.0.0.1:%1\\@192.0.2.2:18090/", false, "", ""},
        {"upper-case host", "http://LOCALHOST:%1/", false, "localhost", "/AccountService"},
        {"plain loopback", "http://127.0.0.1:%1/base/", false, "127.0.0.1", "/base/AccountService"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackService loop(row.https);
        std::vector<std::string> contacted;
        loop.api.setConnectHookForTests([&](const std::string& host, int port) {
            contacted.push_back(host + ":" + std::to_string(port));
            return host == "127.0.0.1" || host == "localhost";
        });
        loop.api.setServerAddress(QString::fromLatin1(row.base).arg(loop.service.port()));
        QString status;
        const bool expected = *row.contacted != 0;
        EXPECT_EQ(loop.api.isAccountValid(&status), expected) << WSApi::lastError().toStdString();
        if (!expected) {
            EXPECT_TRUE(contacted.empty()) << contacted.front();
            EXPECT_FALSE(WSApi::lastError().isEmpty());
            EXPECT_TRUE(loop.service.requests().empty());
            continue;
        }
        EXPECT_EQ(contacted, std::vector<std::string>{row.contacted + std::string(":") +
                                                      std::to_string(loop.service.port())});
        const auto requests = loop.service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, row.path);
    }
}

TEST(WSApiTransport, tlsVerifiesTheAuthorityHostAndValidity) {
    ASSERT_TRUE(certificates().valid());
    struct Row {
        const char* name;
        std::string pem;
        std::string host;
        bool trustTestCa;
        bool succeeds;
    };
    const Row rows[] = {
        {"trusted, by name", certificates().serverPem(), "localhost", true, true},
        {"trusted, by address", certificates().serverPem(), "127.0.0.1", true, true},
        {"system store only", certificates().serverPem(), "localhost", false, false},
        {"self-signed", certificates().selfSignedPem(), "localhost", true, false},
        {"other host's certificate", certificates().otherHostPem(), "localhost", true, false},
        {"expired", certificates().expiredPem(), "localhost", true, false},
        {"name only in the common name", certificates().commonNameOnlyPem(), "localhost", true, false},
        {"address only in the common name", certificates().commonAddressOnlyPem(), "127.0.0.1", true, false},
    };
    for (const Row& row : rows) {
        LoopbackService loop(true, row.pem);
        loop.api.setServerAddress(QString::fromStdString(loop.service.baseAddress(row.host)));
        if (!row.trustTestCa)
            loop.api.setCaFileForTests(QString());
        QString status;
        EXPECT_EQ(loop.api.isAccountValid(&status), row.succeeds)
            << row.name << ": " << WSApi::lastError().toStdString();
        EXPECT_EQ(loop.service.requests().size(), row.succeeds ? 1u : 0u) << row.name;
    }
}

TEST(WSApiTransport, unreadableAuthorityFileFailsEveryCall) {
    LoopbackService loop(true);
    loop.api.setServerAddress(QString::fromStdString(loop.service.baseAddress("localhost")));
    loop.api.setCaFileForTests(QStringLiteral("/nonexistent/ca.pem"));
    QString status;
    EXPECT_FALSE(loop.api.isAccountValid(&status));
    EXPECT_TRUE(WSApi::lastError().contains(QStringLiteral("TLS"))) << WSApi::lastError().toStdString();
    EXPECT_TRUE(loop.service.requests().empty());
}

// Every failure kind ends in a failed call that leaves the out-arguments alone; where the status
// names the kind, the recorded error begins with it.
TEST(WSApiFailures, eachKindFailsTheCallAndWritesNothing) {
    using analysis::Outcome;
    struct Row {
        const char* name;
        Outcome outcome;
        const char* errorStart = nullptr;
    };
    const Row rows[] = {
        {"server fault", {Outcome::ServerFault, 0, "down"}, "getUserInfo: error 2 SOAP-ENV:Server: down"},
        {"client fault", {Outcome::ClientFault, 0, "bad"}, "getUserInfo: error 1 SOAP-ENV:Client: bad"},
        {"http error", {Outcome::HttpError, 0, "oops", 503}},
        {"dropped connection", {Outcome::Drop}},
        {"empty body", {Outcome::EmptyBody}, "getUserInfo: error 6 (the response holds no element)"},
        {"unexpected element", {Outcome::WrongElement}, "getUserInfo: error 3 SOAP-ENV:Client"},
        {"stalled server", {Outcome::Normal, 60000}}, // cut short when the service stops
    };
    for (const Row& row : rows) {
        LoopbackService loop;
        if (row.outcome.delayMs > 0) // the row that tests the time-out
            loop.giveUpOnAnswersSoon();
        loop.service.script("getUserInfo", row.outcome);
        UserAccount account;
        account.userId = 77;
        TDateTime serverTime(5.0);
        int offset = 5;
        EXPECT_FALSE(loop.api.getUserInfo(&account, &serverTime, &offset)) << row.name;
        EXPECT_EQ(account.userId, 77) << row.name;
        EXPECT_EQ(serverTime, TDateTime(5.0)) << row.name;
        EXPECT_EQ(offset, 5) << row.name;
        EXPECT_FALSE(WSApi::lastError().isEmpty()) << row.name;
        if (row.errorStart) {
            EXPECT_TRUE(WSApi::lastError().startsWith(QString::fromLatin1(row.errorStart)))
                << row.name << ": " << WSApi::lastError().toStdString();
        }
        EXPECT_TRUE(WSApi::lastRequestLeft()) << row.name;
        // The next call runs normally on a fresh or kept connection.
        loop.api.setTimeoutsForTests(WSApi::defaultTimeout, WSApi::defaultUploadTimeout);
        EXPECT_TRUE(loop.api.getUserInfo(&account, &serverTime, &offset)) << row.name;
        EXPECT_EQ(account.userId, 1) << row.name;
    }
}

TEST(WSApiFailures, refusedConnectionNeverSendsTheRequest) {
    LoopbackService loop;
    loop.service.stop();
    QString status = QStringLiteral("unchanged");
    EXPECT_FALSE(loop.api.isAccountValid(&status));
    EXPECT_EQ(status, "unchanged");
    EXPECT_FALSE(WSApi::lastRequestLeft());
}

} // namespace
