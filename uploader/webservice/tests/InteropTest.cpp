// Both ends checked against a SOAP peer this project did not write: python3-zeep decodes the
// client's captured requests against a hand-written WSDL, and calls the loopback service with its
// own WS-Security user-name token.
#include "records/JournalRecords.h"
#include "records/PersonalInfo.h"
#include "records/IbiDataElement.h"
#include "testsupport/LoopbackService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace testsupport;

namespace {

// An absolute path, so that PATH cannot pick another interpreter that lacks the zeep package.
const char* kPython = "/usr/bin/python3";

// Without the environment variable the path starts at the file system root, and the peer then
// fails to find its script.
QString sourcePath(const char* relative) {
    return qEnvironmentVariable("ZEREDIRA_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(relative);
}

bool zeepAvailable() {
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import zeep")});
    // A process that never started or ran past 30 seconds fails the first test. The exit code
    // means something only after a normal exit, so the status is asked first.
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
    // A timeout, a failed start and a non-zero exit all end here, with the peer's error output in
    // the test report.
    if (!peer.waitForFinished(60000) || peer.exitCode() != 0) {
        // ADD_FAILURE, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        ADD_FAILURE() << "peer failed: " << peer.readAllStandardError().toStdString();
        // The empty document turns into an empty array or object at the caller, whose own checks
        // then fail as well.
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

// The value at a path like "getUsers/1/lastName": object keys, and array indexes as numbers.
QJsonValue at(QJsonValue value, const QString& path) {
    // For "getUsers/1/lastName" this takes the object's getUsers, then element 1 of that array,
    // then its lastName. A missing key, an index past the end or a value of the wrong kind gives
    // an undefined value, and the remaining steps keep it undefined.
    for (const QString& step : path.split(QLatin1Char('/'))) {
        bool index = false;
        // A step that reads as a number is taken as an array index, so an object key made of
        // digits cannot be reached.
        const int n = step.toInt(&index);
        value = index ? value.toArray().at(n) : value.toObject().value(step);
    }
    return value;
}

// One row of a table of expectations. An expected Null is met only by a key that is present and
// null; a path that leads nowhere gives undefined, which is not equal to it.
struct Expected {
    const char* path;
    QJsonValue value;
};

std::string json(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Uses EXPECT, so one run reports every row that differs, with its path and both values.
void expectAll(const QJsonValue& results, std::initializer_list<Expected> rows) {
    for (const Expected& row : rows) {
        const QJsonValue found = at(results, QString::fromLatin1(row.path));
        EXPECT_TRUE(found == row.value)
            << row.path << ": " << json(found) << ", expected " << json(row.value);
    }
}

// Both tests measure themselves against this set. The client must call exactly these 19
// operations, and the peer must report on each of them. A new operation needs an entry here, a
// call in the first test and one in the peer script.
const std::set<std::string> kClientOperations = {"isAccountValid",
                                                 "checkVersion",
                                                 "resendPassword",
                                                 "getTimeZoneNames",
                                                 "getUserInfo",
                                                 "setUserInfo",
                                                 "updateUser",
                                                 "getUsers",
                                                 "setPersonalInfo",
                                                 "createMeasurements",
                                                 "setSomeDeviceStatistics",
                                                 "getMeasurementHeaders",
                                                 "getAssessments",
                                                 "getAssessment",
                                                 "getGroupAssessments",
                                                 "setAssessmentMeasurements",
                                                 "setAssessmentDevice",
                                                 "getReservees",
                                                 "updateJournalMarkers"};

// Frees the objects but leaves their pointers in the vector, so it has to be the last use of the
// list.
template <class T> void deleteAll(std::vector<T*>& items) {
    for (T* item : items)
        delete item;
}

// Shared start for both directions. A failed ASSERT in SetUp keeps the test body from running, so
// a missing peer shows as one clear failure and not as a series of decoding errors.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        // A peer that cannot start fails the test: scripts/install-deps.sh installs it.
        ASSERT_TRUE(zeepAvailable()) << "python3 cannot import zeep (package python3-zeep)";
    }
};

// The client calls every operation once; the peer decodes each request strictly against the WSDL.
TEST_F(Interop, peerDecodesTheClientsRequests) {
    LoopbackService loop;
    WSApi& api = loop.api;
    QString status, url, result;
    const QString product = QStringLiteral("Uploader"), version = QStringLiteral("3.1.2.0");
    // The names hold letters outside ASCII, so that a wrong encoding on either side shows up in
    // the comparison.
    const QString demo = QStringLiteral("demo"), device = QStringLiteral("HW2-\u00e4");
    const QString last = QStringLiteral("\u00c4ij\u00e4l\u00e4"), password = QStringLiteral("new secret");
    const TDateTime birth = TDateTime::encode(1980, 1, 1);
    const std::int64_t person = 10, assessmentId = 100;
    const int count = 3;
    const std::int64_t duration = 7200000;
    std::vector<QString> names;
    std::vector<User*> users;
    std::vector<Assessment*> assessments;
    std::vector<GroupAssessment*> groups;
    std::vector<RriHeader*> headers;
    std::vector<ReserveeDevice*> reservees;
    UserAccount account;
    TDateTime now;
    int offset = 0;
    bool ok = false;
    ASSERT_TRUE(api.isAccountValid(&status));
    ASSERT_TRUE(api.checkVersion(&product, &version, &status, &url));
    ASSERT_TRUE(api.resendPassword(&demo, &result));
    ASSERT_TRUE(api.getTimeZoneNames(120, &names));
    // Must come before setUserInfo, which sends this account back. The time zone and roles
    // expected in that request come from the answer to this call.
    ASSERT_TRUE(api.getUserInfo(&account, &now, &offset));
    ASSERT_TRUE(api.setUserInfo(&account, nullptr, &password, &ok));
    // The call above changed the password, so the remaining calls have to sign with the new one.
    api.setCredentials(demo, password);
    User user;
    // The ampersand, angle brackets and quotes must be escaped in the XML and come back unchanged
    // from the peer's parser.
    user.personName = QStringLiteral("R&D <\"1\">");
    user.roles = {QStringLiteral("USER")};
    std::int64_t newUserId = 0;
    ASSERT_TRUE(api.updateUser(&user, &newUserId, &ok));
    // The null arguments must leave their elements out; the table expects firstName to decode as
    // null. The last name, the professional-only flag and the birth date do have to arrive.
    ASSERT_TRUE(api.getUsers(nullptr, &last, nullptr, nullptr, nullptr, true, nullptr, &birth, &users));
    PersonalInfo info;
    info.height = 180.5;
    // False is a set value here and must be sent, whereas the weight, never set, has to be
    // missing.
    info.isMale = false;
    ASSERT_TRUE(api.setPersonalInfo(person, &info));
    IbiDataElement with16, with8;
    // 65535 is the largest value that fits in 16 bits, and would come back negative if either side
    // took it as signed.
    with16.rr->assign({1000, 65535, 800});
    with16.acc16bit = true;
    with16.gScale = 8;
    with16.accInterval = 0.04;
    // Each triple is one sample of x, y and z, but the message carries one series per axis. The
    // two samples therefore decode as X = -2, 300 and Y = 5, -5. 300 does not fit in 8 bits, so it
    // also shows that the wide format was used.
    with16.acc16Samples->assign({{-2, 5, 0}, {300, -5, 1}});
    // Uses both ends of the signed 8-bit range. This log has no intervals, so its rr list must
    // decode as empty.
    with8.acc8Samples->assign({{-2, 127, -128}});
    with8.gScale = 2;
    const std::vector<IbiDataElement> logs{with16, with8};
    // Major version 1 is sent. A minor version of -1 means none, so the table expects it as null.
    ASSERT_TRUE(api.createMeasurements(&person, nullptr, &device, 1, -1, &ok, &logs));
    ASSERT_TRUE(api.setSomeDeviceStatistics(&device, &count, &duration));
    // Here false is left out of the request, unlike isMale above, and the peer reads editedOnly as
    // null.
    ASSERT_TRUE(api.getMeasurementHeaders(person, &assessmentId, false, &headers));
    const std::vector<QString> statuses{None, Some};
    ASSERT_TRUE(api.getAssessments(nullptr, nullptr, &statuses, &assessments));
    Assessment one;
    ASSERT_TRUE(api.getAssessment(&assessmentId, &one));
    const bool includeComplete = true;
    ASSERT_TRUE(api.getGroupAssessments(&includeComplete, nullptr, &groups));
    const std::vector<std::int64_t> measurementIds{500, 501};
    ASSERT_TRUE(api.setAssessmentMeasurements(&assessmentId, &measurementIds));
    ASSERT_TRUE(api.setAssessmentDevice(&assessmentId, &device));
    // The service takes a list of devices. The second holds the non-ASCII name, so both the order
    // and the encoding are checked at body/1.
    const std::vector<QString> devices{QStringLiteral("HW2-0042"), device};
    ASSERT_TRUE(api.getReservees(&devices, &reservees));
    JournalMarker marker;
    marker.type = QStringLiteral("Sleep");
    marker.description = QStringLiteral("y\u00f6");
    JournalNote note;
    note.alcoholUnits = 2;
    const std::vector<JournalMarker*> markers{&marker};
    const std::vector<JournalNote*> notes{&note};
    ASSERT_TRUE(api.updateJournalMarkers(&person, &markers, &notes));
    // The results belong to the caller. They are no longer needed, since only the captured
    // requests are looked at from here on.
    deleteAll(users);
    deleteAll(assessments);
    deleteAll(groups);
    deleteAll(headers);
    deleteAll(reservees);

    // The directory removes itself at the end of the test, so the peer has to read it before then.
    QTemporaryDir captures;
    const auto requests = loop.service.requests();
    std::set<std::string> called;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        called.insert(requests[i].operation);
        // Files are named like 0-isAccountValid.xml. The number gives the order of the calls, and
        // the decoded list must follow it as a number: sorted as text, 10 would come before 2 and
        // the pairing by index below would break. Each file is closed at the end of its pass, so
        // it is complete when the peer reads it.
        QFile file(captures.filePath(
            QStringLiteral("%1-%2.xml").arg(i).arg(QString::fromStdString(requests[i].operation))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(requests[i].body));
    }
    // Compares whole sets, so it fails both for an operation the client left out and for one that
    // is missing from the list.
    EXPECT_EQ(called, kClientOperations);
    const QJsonArray decoded = runPeer({QStringLiteral("decode"), captures.path()}).array();
    // Stops here if the peer failed and returned nothing, before the loop uses the same index for
    // both lists.
    ASSERT_EQ(decoded.size(), static_cast<qsizetype>(requests.size()));
    QJsonObject byOperation;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i]["operation"].toString().toStdString(), requests[i].operation);
        // Keyed by name, which works because each operation is called once; with a second call the
        // later request would replace the earlier one.
        byOperation[decoded[i]["operation"].toString()] = decoded[i];
    }
    // A body of one element reads as that element's value.
    expectAll(byOperation, {
                               {"checkVersion/body/clientVersion", version},
                               {"resendPassword/body", demo},
                               {"getTimeZoneNames/body", 120},
                               {"setUserInfo/body/newPassword", password},
                               {"setUserInfo/body/userAccount/timeZoneName", "FLE Standard Time"},
                               {"setUserInfo/body/userAccount/role/1", "USER"},
                               {"updateUser/body/0/personName", "R&D <\"1\">"},
                               {"updateUser/body/0/role/0", "USER"},
                               {"getUsers/body/lastName", last},
                               {"getUsers/body/onlyPro", true},
                               {"getUsers/body/firstName", QJsonValue::Null},
                               {"getUsers/body/birthDate", 315532800000.0},
                               {"setPersonalInfo/body/userId", 10},
                               {"setPersonalInfo/body/person/height", 180.5},
                               {"setPersonalInfo/body/person/isMale", false},
                               {"setPersonalInfo/body/person/weight", QJsonValue::Null},
                               {"createMeasurements/body/userId", 10},
                               {"createMeasurements/body/measurement/0/deviceName", device},
                               {"createMeasurements/body/measurement/0/deviceMajorVersion", 1},
                               {"createMeasurements/body/measurement/0/deviceMinorVersion", QJsonValue::Null},
                               {"createMeasurements/body/measurement/0/series/0/sampling", 0.04},
                               {"createMeasurements/decoded/0/rr", ints({1000, 65535, 800})},
                               {"createMeasurements/decoded/0/series/AccelerationX16bit", ints({-2, 300})},
                               {"createMeasurements/decoded/0/series/AccelerationY16bit", ints({5, -5})},
                               {"createMeasurements/decoded/1/rr", QJsonArray()},
                               {"createMeasurements/decoded/1/series/AccelerationX8bit", ints({-2})},
                               {"createMeasurements/decoded/1/series/AccelerationZ8bit", ints({-128})},
                               {"setSomeDeviceStatistics/body/0/name", device},
                               {"setSomeDeviceStatistics/body/0/measurementCount", 3},
                               {"setSomeDeviceStatistics/body/0/totalDuration", 7200000},
                               {"getMeasurementHeaders/body/userId", 10},
                               {"getMeasurementHeaders/body/assessmentId", 100},
                               {"getMeasurementHeaders/body/editedOnly", QJsonValue::Null},
                               {"getAssessments/body/status/1", "Some"},
                               {"getAssessments/body/userId", QJsonValue::Null},
                               {"getAssessment/body", 100},
                               {"getGroupAssessments/body/includeComplete", true},
                               {"setAssessmentMeasurements/body/measurementId/1", 501},
                               {"setAssessmentDevice/body/deviceName", device},
                               {"getReservees/body/1", device},
                               {"updateJournalMarkers/body/userId", 10},
                               {"updateJournalMarkers/body/marker/0/type", "Sleep"},
                               {"updateJournalMarkers/body/marker/0/description", QStringLiteral("y\u00f6")},
                               {"updateJournalMarkers/body/note/0/alcoholUnits", 2},
                           });
}

// The peer calls every operation with its own token; the service answers each as the WSDL says.
TEST_F(Interop, peerCallsTheServiceWithItsOwnToken) {
    // Runs over HTTPS, so the peer is also given the CA file of the test certificates to check the
    // service against.
    LoopbackService loop(true);
    const QJsonObject results =
        runPeer({QStringLiteral("call"), QString::fromStdString(loop.service.baseAddress("localhost")),
                 QStringLiteral("demo"), QStringLiteral("secret"),
                 QString::fromStdString(certificates().caFile())})
            .object();
    // A key with a null value counts as present, so this tells an operation that returned nothing
    // from one the peer never reported.
    for (const std::string& operation : kClientOperations)
        EXPECT_TRUE(results.contains(QString::fromStdString(operation))) << operation;
    // Some rows depend on earlier calls by the peer. The header's rriLength of 3 and dataSum of
    // 67335 belong to the uploaded intervals 1000 + 65535 + 800. Rows expecting null stand for
    // calls that gave back no value or no fault.
    expectAll(results, {
                           {"isAccountValid", "Valid"},
                           {"checkVersion/status", "OutOfDate"},
                           {"resendPassword/type", "UserNotFound"},
                           {"getTimeZoneNames/1", "GTB Standard Time"},
                           {"getUsers/0/firstName", "Anna"},
                           {"getUsers/1/lastName", "Berg"},
                           {"getUserInfo/userAccount/timeZoneName", "FLE Standard Time"},
                           {"getUserInfo/userAccount/role/0", "PRO"},
                           {"getUserInfo/timeZoneOffset", 120},
                           {"setUserInfo/type", "InvalidPassword"}, // an empty new password is refused
                           {"updateUser/user/0/personName", "ZP-1"},
                           {"updateUser/fault", QJsonValue::Null},
                           {"setPersonalInfo", QJsonValue::Null}, // no fault element
                           {"createMeasurements", QJsonValue::Null},
                           {"setSomeDeviceStatistics", QJsonValue::Null},
                           {"getMeasurementHeaders/0/rriLength", 3},
                           {"getMeasurementHeaders/0/dataSum", 67335},
                           {"setAssessmentMeasurements", QJsonValue::Null},
                           {"getAssessments/0/assessmentId", 100},
                           {"getAssessments/0/nameOfUser", "AA-1"},
                           {"getAssessment/measurementsTask", "All"},
                           {"getAssessment/groupAssessmentId", 200},
                           {"getGroupAssessments/0/name", "Team spring"},
                           {"getGroupAssessments/0/devicesAssociated", 0},
                           {"setAssessmentDevice", QJsonValue::Null},
                           {"getReservees/0/user", "AA-1"},
                           {"getReservees/1/deviceName", "HW2-zeep"},
                           {"getReservees/1/assessmentId", 100},
                       });
    // The service hands out these ids, so only their number is checked: one for the marker and one
    // for the note.
    EXPECT_EQ(at(results, "updateJournalMarkers/markerId").toArray().size(), 1);
    EXPECT_EQ(at(results, "updateJournalMarkers/noteId").toArray().size(), 1);
    // The WSDL requires a role of every user and user account: zeep refuses to build either without.
    EXPECT_FALSE(results["roleRequired"]["User"].isNull());
    EXPECT_FALSE(results["roleRequired"]["UserAccount"].isNull());
    EXPECT_TRUE(results["wrongPassword"].toString().contains(QStringLiteral("security token")))
        << results["wrongPassword"].toString().toStdString();

    // Taken in order of arrival, which the check for the last request depends on. With 19
    // operations, 20 requests are expected, one for each and then the call with the wrong
    // password.
    const auto requests = loop.service.requests();
    ASSERT_EQ(requests.size(), kClientOperations.size() + 1); // the schema refusals never left the peer
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The name is recorded even for the refused request: the token names the user whether or
        // not the password fits.
        EXPECT_EQ(requests[i].userName, "demo");
        // True for indexes 0 to 18 and false for 19, the last of the 20.
        EXPECT_EQ(requests[i].authenticated, i + 1 < requests.size())
            << requests[i].operation; // last: wrong password
    }
    loop.service.withData([](analysis::ServiceData& data) {
        // Still the old password, because the peer's setUserInfo was refused with InvalidPassword.
        EXPECT_EQ(data.findAccount("demo")->password, "secret");
        // Stored by the peer's own setPersonalInfo call, which shows that the service decoded the
        // number and did more than answer.
        EXPECT_EQ(data.findPerson(10)->details.height, std::optional<double>(170.5));
        // The reference below needs this element. A failure here leaves the lambda, and the test
        // function ends right after it.
        ASSERT_EQ(data.measurements.size(), 1u);
        const analysis::Measurement& m = data.measurements[0];
        EXPECT_EQ(m.userId, 10);
        EXPECT_EQ(m.rr, (std::vector<std::uint16_t>{1000, 65535, 800}));
        // One series for each axis. The first holds the x values of both samples, -2 and 300, and
        // the third also has to carry the range of 8.
        ASSERT_EQ(m.series.size(), 3u);
        EXPECT_EQ(m.series[0].values, (std::vector<int>{-2, 300}));
        EXPECT_EQ(m.series[0].sampling, std::optional<double>(0.04));
        EXPECT_EQ(m.series[2].range, std::optional<int>(8));
        // The id is given by the service, so the assessment's list is compared with the stored
        // measurement itself and not with a fixed number.
        EXPECT_EQ(data.findAssessment(100)->measurementIds, std::vector<std::int64_t>{m.measurementId});
        ASSERT_EQ(data.deviceStatistics.size(), 1u);
        EXPECT_EQ(data.deviceStatistics[0].totalDuration, 7200000);
        // One marker and one note, with the marker first, so its quality is read at index 0.
        ASSERT_EQ(data.journal.size(), 2u);
        EXPECT_EQ(data.journal[0].quality, std::optional<std::string>("Good"));
    });
}

} // namespace
