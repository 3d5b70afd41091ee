// Both ends checked against a SOAP peer this project did not write: python3-zeep decodes the
// client's captured requests against a hand-written WSDL, and calls the loopback service with its
// own WS-Security user-name token.
#include "recorders/IbiDataElement.h"
#include "testsupport/LoopbackService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const char* kPython = "/usr/bin/python3";

QString sourcePath(const char* relative) {
    return qEnvironmentVariable("ZEREDIRA_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(relative);
}

bool zeepAvailable() {
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import zeep")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// Runs the peer script; its standard output parsed as JSON.
QJsonDocument runPeer(const QStringList& arguments) {
    QProcess peer;
    peer.start(QString::fromLatin1(kPython),
               QStringList{sourcePath("uploader/webservice/tests/interop.py"),
                           sourcePath("simulators/service/wsdl/zeredira.wsdl")} +
                   arguments);
    if (!peer.waitForFinished(60000) || peer.exitCode() != 0) {
        ADD_FAILURE() << "peer failed: " << peer.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(peer.readAllStandardOutput());
}

QJsonArray ints(const std::vector<int>& values) {
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zeepAvailable())
            GTEST_SKIP() << "python3-zeep is not installed";
    }
};

TEST_F(Interop, peerDecodesTheClientsRequests) {
    LoopbackService loop;
    QString status, url;
    const QString product = QStringLiteral("Uploader"), version = QStringLiteral("3.1.2.0");
    std::vector<QString> names;
    std::vector<User*> users;
    std::vector<Assessment*> assessments;
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    ASSERT_TRUE(loop.api.checkVersion(&product, &version, &status, &url));
    ASSERT_TRUE(loop.api.getTimeZoneNames(120, &names));
    const QString last = QStringLiteral("\u00c4ij\u00e4l\u00e4");
    const TDateTime birth = TDateTime::encode(1980, 1, 1);
    ASSERT_TRUE(loop.api.getUsers(nullptr, &last, nullptr, nullptr, nullptr, true, nullptr, &birth, &users));
    User user;
    user.personName = QStringLiteral("R&D <\"1\">");
    user.roles = {QStringLiteral("USER")};
    std::int64_t newUserId = 0;
    bool ok = false;
    ASSERT_TRUE(loop.api.updateUser(&user, &newUserId, &ok));
    UserAccount account;
    TDateTime now;
    int offset = 0;
    ASSERT_TRUE(loop.api.getUserInfo(&account, &now, &offset));
    const std::vector<QString> statuses{None, Some};
    ASSERT_TRUE(loop.api.getAssessments(nullptr, nullptr, &statuses, &assessments));
    IbiDataElement with16, with8;
    with16.rr->assign({1000, 65535, 800});
    with16.acc16bit = true;
    with16.gScale = 8;
    with16.accInterval = 0.04;
    with16.acc16Samples->assign({{-2, 5, 0}, {300, -5, 1}});
    with8.acc8Samples->assign({{-2, 127, -128}});
    with8.gScale = 2;
    const std::vector<IbiDataElement> logs{with16, with8};
    const QString device = QStringLiteral("HW2-\u00e4");
    ASSERT_TRUE(loop.api.createMeasurements(nullptr, nullptr, &device, 1, -1, &ok, &logs));
    for (User* u : users)
        delete u;
    for (Assessment* a : assessments)
        delete a;

    QTemporaryDir captures;
    const auto requests = loop.service.requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        QFile file(captures.filePath(
            QStringLiteral("%1-%2.xml").arg(i).arg(QString::fromStdString(requests[i].operation))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(requests[i].body));
    }
    const QJsonArray decoded = runPeer({QStringLiteral("decode"), captures.path()}).array();
    ASSERT_EQ(decoded.size(), static_cast<qsizetype>(requests.size()));
    for (qsizetype i = 0; i < decoded.size(); ++i)
        EXPECT_EQ(decoded[i]["operation"].toString().toStdString(), requests[i].operation);

    EXPECT_EQ(decoded[1]["body"]["clientVersion"].toString(), version);
    EXPECT_EQ(decoded[2]["body"].toInt(), 120); // a body of one element reads as its value
    const QJsonValue search = decoded[3]["body"];
    EXPECT_EQ(search["lastName"].toString(), last);
    EXPECT_TRUE(search["onlyPro"].toBool());
    EXPECT_TRUE(search["firstName"].isNull());
    EXPECT_EQ(search["birthDate"].toDouble(), 315532800000.0);
    EXPECT_EQ(decoded[4]["body"][0]["personName"].toString(), QStringLiteral("R&D <\"1\">"));
    EXPECT_EQ(decoded[6]["body"]["status"].toArray().size(), 2);

    const QJsonValue upload = decoded[7];
    EXPECT_EQ(upload["body"]["measurement"][0]["deviceName"].toString(), device);
    EXPECT_EQ(upload["body"]["measurement"][0]["deviceMajorVersion"].toInt(), 1);
    EXPECT_TRUE(upload["body"]["measurement"][0]["deviceMinorVersion"].isNull());
    EXPECT_EQ(upload["body"]["measurement"][0]["series"][0]["sampling"].toDouble(), 0.04);
    const QJsonValue first = upload["decoded"][0];
    EXPECT_EQ(first["rr"].toArray(), ints({1000, 65535, 800}));
    EXPECT_EQ(first["series"]["AccelerationX16bit"].toArray(), ints({-2, 300}));
    EXPECT_EQ(first["series"]["AccelerationY16bit"].toArray(), ints({5, -5}));
    const QJsonValue second = upload["decoded"][1];
    EXPECT_TRUE(second["rr"].toArray().isEmpty());
    EXPECT_EQ(second["series"]["AccelerationX8bit"].toArray(), ints({-2}));
    EXPECT_EQ(second["series"]["AccelerationZ8bit"].toArray(), ints({-128}));
}

TEST_F(Interop, peerCallsTheServiceWithItsOwnToken) {
    LoopbackService loop(true);
    const QJsonObject results =
        runPeer({QStringLiteral("call"), QString::fromStdString(loop.service.baseAddress("localhost")),
                 QStringLiteral("demo"), QStringLiteral("secret"),
                 QString::fromStdString(certificates().caFile())})
            .object();
    EXPECT_EQ(results["isAccountValid"].toString(), "Valid");
    EXPECT_EQ(results["getUsers"].toArray().size(), 2);
    EXPECT_EQ(results["getUserInfo"]["userAccount"]["timeZoneName"].toString(), "FLE Standard Time");
    EXPECT_EQ(results["getUserInfo"]["timeZoneOffset"].toInt(), 120);
    EXPECT_TRUE(results["createMeasurements"].isNull()); // no fault element
    EXPECT_TRUE(results["wrongPassword"].toString().contains(QStringLiteral("security token")))
        << results["wrongPassword"].toString().toStdString();
    const auto requests = loop.service.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].userName, "demo");
        EXPECT_EQ(requests[i].authenticated, i + 1 < requests.size())
            << requests[i].operation; // last: wrong password
    }
    loop.service.withData([](analysis::ServiceData& data) {
        ASSERT_EQ(data.measurements.size(), 1u);
        const analysis::Measurement& m = data.measurements[0];
        EXPECT_EQ(m.userId, 10);
        EXPECT_EQ(m.rr, (std::vector<std::uint16_t>{1000, 65535, 800}));
        ASSERT_EQ(m.series.size(), 3u);
        EXPECT_EQ(m.series[0].values, (std::vector<int>{-2, 300}));
        EXPECT_EQ(m.series[0].sampling, std::optional<double>(0.04));
        EXPECT_EQ(m.series[2].range, std::optional<int>(8));
    });
}

} // namespace
