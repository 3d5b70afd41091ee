/*
 * Runs HttpsDownload against an HTTPS server on the loopback interface, whose certificate comes
 * from a test authority. The fixture makes that authority known and starts the server; a test then
 * sets a route, runs a download and compares the outcome, the received bytes and the reported
 * percentages. The authority is set through a static function and outlives a single download, so
 * it is cleared after each test. Besides plain success, the tests cover size caps, refused
 * connections, aborting and proxies.
 */
#include "shell/windows/HttpsDownload.h"

#include "testsupport/LoopbackHttpsServer.h"
#include "testsupport/TestCertificates.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Letters repeating every 26 bytes instead of one constant byte, so that misplaced data can show
// up in the comparison as well as a wrong length.
QByteArray bodyOf(qsizetype size) {
    QByteArray body(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

class HttpsDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const testsupport::TestCertificates& certificates = testsupport::certificates();
        // A fatal failure here skips the test body, so no test runs with a null server.
        ASSERT_TRUE(certificates.valid());
        HttpsDownload::setTestCertificateAuthority(QString::fromStdString(certificates.caFile()));
        server = std::make_unique<testsupport::LoopbackHttpsServer>(certificates.serverPem());
    }
    // GoogleTest calls this even after a failed SetUp, so the authority is cleared in that case
    // too.
    void TearDown() override { HttpsDownload::setTestCertificateAuthority(QString()); }

    // Runs the shared download to its end on the calling thread, leaving the bytes in body and the
    // percentages in progress.
    HttpsDownload::Outcome fetch(const QString& url) {
        download.setUrl(url);
        download.setProgress([this](int percent) { progress.push_back(percent); });
        return download.run(body);
    }

    std::unique_ptr<testsupport::LoopbackHttpsServer> server;
    HttpsDownload download;
    QByteArray body;
    std::vector<int> progress;
};

TEST_F(HttpsDownloadTest, BodyWithALengthArrivesWithRisingProgressTo100) {
    const QByteArray expected = bodyOf(300000);
    server->route("/setup.bin", {200, expected});
    const auto outcome = fetch(server->url(QStringLiteral("/setup.bin")));
    EXPECT_FALSE(outcome.error) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, QStringLiteral("Download complete."));
    EXPECT_EQ(body, expected);
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed: the percentage must not fall, but it may be reported twice.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(HttpsDownloadTest, ChunkedBodyArrivesWithoutPercentages) {
    const QByteArray expected = bodyOf(50000);
    // The third field makes the response chunked. It then announces no total length, so there is
    // nothing to work out a percentage from.
    server->route("/setup.bin", {200, expected, true});
    const auto outcome = fetch(server->url(QStringLiteral("/setup.bin")));
    EXPECT_FALSE(outcome.error) << outcome.message.toStdString();
    EXPECT_EQ(body, expected);
    EXPECT_TRUE(progress.empty());
}

// A cap of 0 leaves the downloader's own default in place, and messagePart needs to be just a part
// of the message.
struct FailureCase {
    const char* name;
    testsupport::LoopbackHttpsServer::Route route;
    qint64 cap;
    const char* messagePart;
};

TEST_F(HttpsDownloadTest, FailuresAreErrorsWithTheirReason) {
    // The two cap cases differ in when the excess can be known: 5000 announced bytes exceed 4096
    // before the body arrives, while the chunked 50000 show it only as the bytes are counted.
    const std::vector<FailureCase> cases = {
        {"404", {404, "Not found"}, 0, "404"},
        {"empty body", {200, ""}, 0, "Nothing downloaded."},
        {"announced length over the cap", {200, bodyOf(5000)}, 4096, "larger than 4096 bytes"},
        {"chunked body over the cap", {200, bodyOf(50000), true}, 4096, "larger than 4096 bytes"},
    };
    for (const FailureCase& c : cases) {
        server->route("/case", c.route);
        // A new object for each case keeps the cap of one from carrying over to the next.
        HttpsDownload attempt;
        if (c.cap > 0)
            attempt.setMaxBytes(c.cap);
        attempt.setUrl(server->url(QStringLiteral("/case")));
        QByteArray received;
        const auto outcome = attempt.run(received);
        EXPECT_TRUE(outcome.error) << c.name;
        EXPECT_TRUE(outcome.message.contains(QString::fromUtf8(c.messagePart)))
            << c.name << ": " << outcome.message.toStdString();
        if (c.cap > 0) {
            // Even a failed download must not have stored more than the cap.
            EXPECT_LE(received.size(), c.cap) << c.name;
        }
    }
}

TEST_F(HttpsDownloadTest, PlainHttpIsRefusedBeforeAnyRequest) {
    server->route("/setup.bin", {200, "x"});
    // Only the scheme changes; host and port still lead to the running server.
    const QString url =
        server->url(QStringLiteral("/setup.bin")).replace(QStringLiteral("https:"), QStringLiteral("http:"));
    const auto outcome = fetch(url);
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(body.isEmpty());
}

TEST_F(HttpsDownloadTest, CertificateOfAnUnknownAuthorityIsRefused) {
    // Takes back what SetUp installed, so the server's certificate no longer has a known issuer.
    HttpsDownload::setTestCertificateAuthority(QString());
    server->route("/setup.bin", {200, "x"});
    const auto outcome = fetch(server->url(QStringLiteral("/setup.bin")));
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(server->requests().empty()) << "no request travels over an unverified connection";
}

TEST_F(HttpsDownloadTest, AbortEndsAStalledRequest) {
    server->route("/setup.bin", {200, bodyOf(100000), false, 1000});
    download.setUrl(server->url(QStringLiteral("/setup.bin")));
    HttpsDownload::Outcome outcome;
    // run() blocks, so it needs a thread of its own while this one aborts it.
    std::thread worker([&] { outcome = download.run(body); });
    // Waits until the server has seen the request, so that abort() meets a transfer under way and
    // not one still to start. The outcome is read after join(), when the worker has finished
    // writing it.
    while (server->requests().empty())
        std::this_thread::yield();
    download.abort();
    worker.join();
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(outcome.message, QStringLiteral("Download interrupted by user."));
    EXPECT_TRUE(download.aborted());
}

TEST_F(HttpsDownloadTest, GivenProxyCarriesTheRequestAndItsCredentials) {
    testsupport::LoopbackConnectProxy proxy;
    const QByteArray expected = bodyOf(2000);
    server->route("/setup.bin", {200, expected});
    download.setProxy(
        {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("joe"), QStringLiteral("pw")});
    const auto outcome = fetch(server->url(QStringLiteral("/setup.bin")));
    EXPECT_FALSE(outcome.error) << outcome.message.toStdString();
    EXPECT_EQ(body, expected);
    const auto tunnels = proxy.requests();
    ASSERT_EQ(tunnels.size(), 1u);
    // rfind() with position 0 matches at the start alone, making this a prefix test for the
    // tunnel's target host and port.
    EXPECT_EQ(tunnels[0].line.rfind("CONNECT 127.0.0.1:" + std::to_string(server->port()), 0), 0u);
    // "joe:pw" in base64.
    EXPECT_NE(tunnels[0].headers.find("Proxy-Authorization: Basic am9lOnB3"), std::string::npos);
}

TEST_F(HttpsDownloadTest, ProxyVariablesOfTheEnvironmentAreIgnored) {
    // Nothing is expected to listen on port 1, so a download that obeyed either spelling of the
    // variable would fail.
    qputenv("https_proxy", "http://127.0.0.1:1");
    qputenv("HTTPS_PROXY", "http://127.0.0.1:1");
    server->route("/setup.bin", {200, "x"});
    const auto outcome = fetch(server->url(QStringLiteral("/setup.bin")));
    // Unset before the check, so that later tests in this process do not inherit them.
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    EXPECT_FALSE(outcome.error) << outcome.message.toStdString();
}

} // namespace
