/*
 * Runs the update window against a real HTTPS server on the loopback address, with a test
 * certificate authority, a temporary download folder and a list in place of the desktop. A test
 * sets up a route, offers an address, presses the window's buttons and then looks at the window,
 * the folder, the list of opened targets and the requests the server received. Downloads run in
 * the background, so tests wait for a state and not for a fixed time. Message boxes are answered
 * by a script whose answers must be queued before the box appears.
 */
#include "shell/windows/TFormAutomaticUpdate.h"

#include "RecordingOptions.h"
#include "platform/vcl/Timer.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/HttpsDownload.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackHttpsServer.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A download that must succeed gets a stall limit no loaded machine reaches; only the stalling
// server gets a short one, where ending early cannot change the outcome.
constexpr int patientStallLimitMs = 60000;
constexpr int shortStallLimitMs = 300;

// Fills the body with a pattern that repeats only every 256 bytes, because 7 and 256 share no
// factor: byte 1 is 7, byte 37 is 259 - 256 = 3. Comparing the saved file with it therefore shows
// most lost or misplaced pieces, which a body of equal bytes would not.
QByteArray bodyOf(qsizetype size) {
    QByteArray body(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 7);
    return body;
}

// The window keeps pointers to the options and writes to `opened`, so it is declared last and also
// destroyed first in TearDown().
class AutomaticUpdateTest : public ::testing::Test {
protected:
    // The certificate authority and the server must be ready before a window exists, because the
    // stored service address needs the server's URL.
    void SetUp() override {
        testsupport::useEnglishTexts();
        const testsupport::TestCertificates& certificates = testsupport::certificates();
        ASSERT_TRUE(certificates.valid());
        // This setting is static and shared by the whole process; TearDown() clears it so that
        // other tests don't inherit it.
        HttpsDownload::setTestCertificateAuthority(QString::fromStdString(certificates.caFile()));
        server = std::make_unique<testsupport::LoopbackHttpsServer>(certificates.serverPem());
        ASSERT_TRUE(folder.isValid());
        // Sets the folder to owner-only access, whatever mode it was created with.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
        // Addresses on this server have the same host as the service address. The test of refused
        // addresses relies on that: "localhost" counts as foreign even though it means the same
        // machine.
        options.rows[QStringLiteral("NewServiceEndpointURL")] = server->url(QStringLiteral("/Tollmere"));
        window = std::make_unique<TFormAutomaticUpdate>();
        window->setEnvironment(environment(patientStallLimitMs));
        window->TimerDownload->setInterval(50);
    }

    // The window goes first, which also ends a download that is still running, and only then is
    // the certificate authority taken away.
    void TearDown() override {
        window.reset();
        HttpsDownload::setTestCertificateAuthority(QString());
    }

    // A 64 KiB cap and the given stall limit; the desktop is a list of what it was given.
    TFormAutomaticUpdate::Environment environment(int stallLimitMs) {
        const auto open = [this](const QString& target) {
            opened << target;
            return true;
        };
        return {&options, open, folder.path(), 64 * 1024, stallLimitMs};
    }

    // The address is set before the window is shown, for the first offer as well as for a repeated
    // one.
    void offer(const QString& url) {
        window->setUpdateUrl(url);
        window->show();
        ASSERT_TRUE(window->isVisible());
    }

    // Presses the left button and waits until the download has ended or the window closed.
    void download() {
        // Either condition may end the wait: a successful download leaves the window open, a
        // failed one closes it after the question.
        window->HVMButtonLeft->click();
        ASSERT_TRUE(
            testsupport::waitUntil([this] { return !window->downloading() || !window->isVisible(); }));
    }

    bool nothingRequested() const { return server->requests().empty(); }

    std::unique_ptr<testsupport::LoopbackHttpsServer> server;
    QTemporaryDir folder;
    RecordingOptions options;
    QStringList opened;
    MessageBoxScript boxes;
    vcl::ScopedPrompts answering{boxes};
    std::unique_ptr<TFormAutomaticUpdate> window;
};

// Before the download there are two choices and no Cancel button. Declining closes the window,
// leaves `updated` false and sends no request.
TEST_F(AutomaticUpdateTest, ShowOffersTheDownload) {
    offer(server->url(QStringLiteral("/files/setup.bin")));
    EXPECT_EQ(window->windowTitle(), localizedText("form_automatic_update"));
    EXPECT_EQ(window->HVMLabelStatus->text(), localizedText("form_automatic_update_text1"));
    EXPECT_EQ(window->HVMButtonLeft->text(), localizedText("form_automatic_update_text2"));
    EXPECT_EQ(window->HVMButtonRight->text(), localizedText("form_automatic_update_text3"));
    EXPECT_TRUE(window->HVMButtonLeft->isVisible() && window->HVMButtonRight->isVisible());
    EXPECT_FALSE(window->HVMButtonCancel->isVisible());
    window->HVMButtonRight->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->updated);
    EXPECT_TRUE(nothingRequested());
}

// Success with a length and chunked: saved privately, handed to the desktop only on Install.
TEST_F(AutomaticUpdateTest, DownloadedInstallerIsSavedPrivatelyAndOpenedOnlyOnInstall) {
    // Both rounds use the same window and file name, so the second also shows that the window
    // starts afresh after an install.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        const QByteArray installer = bodyOf(40000);
        // The route is written with %20 and the offered address with a blank: the request must
        // carry the encoded form, while the saved file gets the name with the blank.
        server->route("/files/setup%20v2.bin", {200, installer, chunked});
        opened.clear();
        offer(server->url(QStringLiteral("/files/setup v2.bin")));
        download();
        ASSERT_TRUE(window->isVisible()) << "a successful download keeps the window open";
        EXPECT_EQ(window->HVMLabelStatus->text(), localizedText("form_automatic_update_text4"));
        EXPECT_EQ(window->HVMButtonLeft->text(), localizedText("form_automatic_update_text5"));
        EXPECT_EQ(window->HVMButtonRight->text(), localizedText("form_automatic_update_text6"));
        EXPECT_FALSE(window->HVMButtonCancel->isVisible());
        // A chunked response doesn't state its length in advance, so a percentage is only expected
        // in the other round.
        if (!chunked) {
            EXPECT_EQ(window->ProgressBar->value(), 100);
        }

        const QString saved = window->savedPath();
        EXPECT_EQ(saved, folder.filePath(QStringLiteral("setup v2.bin")));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), installer);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &info), 0);
        // The mask 07777 covers the set-user-ID, set-group-ID and sticky bits as well as the
        // permissions, so the mode must be exactly 0600.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "readable by its owner only, never executable";
        EXPECT_TRUE(opened.isEmpty()) << "nothing is started before Install";

        window->HVMButtonLeft->click();
        EXPECT_EQ(opened, QStringList{saved});
        EXPECT_TRUE(window->updated);
        EXPECT_FALSE(window->isVisible());
    }
    // One request per round: pressing Install opens the saved file and doesn't download it again.
    EXPECT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(server->requests().front().line, "GET /files/setup%20v2.bin HTTP/1.1");
    EXPECT_TRUE(boxes.shown().empty());
}

// Closing the window after a download without installing must not leave a stale offer: by the next
// show the file is gone, the saved path is empty and the left button again carries its first text.
TEST_F(AutomaticUpdateTest, SecondShowDeletesTheUninstalledDownloadAndOffersItAgain) {
    server->route("/setup.bin", {200, bodyOf(100)});
    offer(server->url(QStringLiteral("/setup.bin")));
    download();
    const QString saved = window->savedPath();
    ASSERT_TRUE(QFileInfo::exists(saved));
    window->HVMButtonRight->click();
    EXPECT_FALSE(window->updated);

    offer(server->url(QStringLiteral("/setup.bin")));
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(window->savedPath().isEmpty());
    EXPECT_EQ(window->HVMButtonLeft->text(), localizedText("form_automatic_update_text2"));
    EXPECT_TRUE(opened.isEmpty());
}

// The stall limit is the patient one unless a case gives its own.
struct FailedDownload {
    const char* name;
    testsupport::LoopbackHttpsServer::Route route;
    int stallLimitMs = patientStallLimitMs;
};

// 404, stall, size cap and an empty body: the browser question, then the window closes; Yes
// opens the download address.
TEST_F(AutomaticUpdateTest, FailedDownloadAsksToOpenTheAddressInTheBrowser) {
    // The cap is 64 * 1024 = 65536 bytes and the large body has 66560. It is sent with a length
    // and chunked, since in the second form the excess can only be noticed while the data arrives.
    const std::vector<FailedDownload> cases = {
        {"404", {404, "Not found"}},
        {"stall", {200, bodyOf(50000), false, 100}, shortStallLimitMs},
        {"size cap", {200, bodyOf(65 * 1024)}},
        {"size cap, chunked", {200, bodyOf(65 * 1024), true}},
        {"empty body", {200, ""}},
    };
    for (const FailedDownload& c : cases) {
        for (const int answer : {vcl::mrNo, vcl::mrYes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == vcl::mrYes ? ", Yes" : ", No"));
            server->route("/setup.bin", c.route);
            // The stall limit differs between cases, so the environment is set anew in each round.
            window->setEnvironment(environment(c.stallLimitMs));
            opened.clear();
            // The answer is queued before the download starts, because the question appears while
            // download() is still waiting.
            boxes.push({answer});
            offer(server->url(QStringLiteral("/setup.bin")));
            download();
            EXPECT_FALSE(window->isVisible());
            ASSERT_FALSE(boxes.shown().empty());
            // The script keeps the boxes of all rounds, so the last one belongs to this round.
            const MessageBoxScript::Shown& question = boxes.shown().back();
            EXPECT_EQ(question.lines, QStringList{localizedText("form_automatic_update_text11")});
            EXPECT_EQ(question.buttons, DialogButtons::YesNo);
            EXPECT_EQ(question.icon, DialogIcon::Warning);
            EXPECT_EQ(question.title, localizedText("form_automatic_update"));
            EXPECT_EQ(window->HVMLabelStatus->text(), localizedText("form_automatic_update_text9"));
            EXPECT_EQ(boxes.unanswered(), 0u);
            if (answer == vcl::mrYes) {
                EXPECT_EQ(opened, QStringList{server->url(QStringLiteral("/setup.bin"))});
                // Opening the address in the browser counts as an update even though the window
                // itself saved nothing; No leaves the flag false.
                EXPECT_TRUE(window->updated);
            } else {
                EXPECT_TRUE(opened.isEmpty());
                EXPECT_FALSE(window->updated);
            }
            EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a failed download leaves no file";
        }
    }
}

TEST_F(AutomaticUpdateTest, CancelClosesWithoutTheQuestion) {
    server->route("/setup.bin", {200, bodyOf(50000), false, 10});
    offer(server->url(QStringLiteral("/setup.bin")));
    window->HVMButtonLeft->click();
    ASSERT_TRUE(window->HVMButtonCancel->isVisible());
    // Waits until the server has the request, so that Cancel meets a download that is really under
    // way.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !server->requests().empty(); }));
    window->HVMButtonCancel->click();
    // Cancel isn't expected to close the window within the click, so the test waits for it.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window->isVisible(); }));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(window->updated);
    EXPECT_TRUE(opened.isEmpty());
}

// Covers the two ways a window can go away in the middle of a download. In both, whatever the
// worker still has to report must not lead to a question or open anything.
TEST_F(AutomaticUpdateTest, ClosingOrDestroyingTheWindowDuringADownloadCancelsIt) {
    server->route("/setup.bin", {200, bodyOf(50000), false, 10});
    offer(server->url(QStringLiteral("/setup.bin")));
    window->HVMButtonLeft->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return server->requests().size() == 1; }));
    window->close();
    // Checked without waiting: once close() returns, the download no longer counts as running.
    EXPECT_FALSE(window->downloading());
    QTest::qWait(0); // anything the worker posted is delivered (and dropped) now
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(window->updated);

    offer(server->url(QStringLiteral("/setup.bin")));
    window->HVMButtonLeft->click();
    // The first download already left one request, so the second has begun when the count reaches
    // 2.
    ASSERT_TRUE(testsupport::waitUntil([this] { return server->requests().size() == 2; }));
    window.reset();
    QTest::qWait(0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(opened.isEmpty());
}

struct RefusedAddress {
    const char* name;
    QString url;
};

// http, a foreign host, user information and an unusable file name never reach the network.
TEST_F(AutomaticUpdateTest, RefusedAddressesAreNotRequestedNorOffered) {
    // The route exists, so an address that slipped through would be served and show up among the
    // requests.
    server->route("/setup.bin", {200, "x"});
    const std::vector<RefusedAddress> cases = {
        {"http", server->url(QStringLiteral("/setup.bin"))
                     .replace(QStringLiteral("https:"), QStringLiteral("http:"))},
        {"foreign host", server->url(QStringLiteral("/setup.bin"), QStringLiteral("localhost"))},
        {"user information", QStringLiteral("https://127.0.0.1@evil.example/setup.bin")},
        {"no file name left", server->url(QStringLiteral("/..."))},
        {"no slash", QStringLiteral("setup.bin")},
    };
    for (const RefusedAddress& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.shown().size();
        boxes.push({vcl::mrOk});
        offer(c.url);
        // A refusal happens within the click, so the box is already answered and the window closed
        // on the next line, without any waiting.
        window->HVMButtonLeft->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->downloading());
        // Counting from `before` shows that each address causes exactly one box.
        ASSERT_EQ(boxes.shown().size(), before + 1);
        const MessageBoxScript::Shown& box = boxes.shown().back();
        EXPECT_EQ(box.buttons, DialogButtons::Ok) << "a notice, not the browser question";
        ASSERT_EQ(box.lines.size(), 2);
        EXPECT_EQ(box.lines[0], localizedText("form_automatic_update_text9"));
        EXPECT_FALSE(window->updated);
    }
    EXPECT_TRUE(nothingRequested());
    EXPECT_TRUE(opened.isEmpty());
}

// The proxy runs on a port of its own, and its single request proves that the download went
// through it; a direct connection would save the file just as well.
TEST_F(AutomaticUpdateTest, ProxyOptionsAreHonoured) {
    testsupport::LoopbackConnectProxy proxy;
    server->route("/setup.bin", {200, bodyOf(1000)});
    options.rows[QStringLiteral("ProxyAddress")] = QStringLiteral("127.0.0.1");
    options.rows[QStringLiteral("ProxyPort")] = QString::number(proxy.port());
    offer(server->url(QStringLiteral("/setup.bin")));
    download();
    EXPECT_FALSE(window->savedPath().isEmpty());
    EXPECT_EQ(proxy.requests().size(), 1u);
}

} // namespace
