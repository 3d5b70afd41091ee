// Every operation of the facade end to end against the loopback service, over HTTP and HTTPS: the
// service sees the request's elements as the operation defines them, and the program gets the
// mapped records.
#include "XmlQuery.h"
#include "testsupport/LoopbackService.h"
#include "webservice/Conversions.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;
using namespace wstest;
using analysis::Outcome;

namespace {

// Deletes the records that service calls append to a list of raw pointers, also when a failed
// ASSERT leaves the test early. Each item must come from new and have this holder as its only
// owner, so a test must not delete an item itself.
template <class T> struct Owned {
    std::vector<T*> items;
    ~Owned() {
        for (T* item : items)
            delete item;
    }
};

// The parameter picks the transport, false for HTTP and true for HTTPS. GoogleTest builds a new
// fixture for each test and parameter, so accounts, measurements and scripted outcomes changed
// through loop belong to one run only.
class Operations : public ::testing::TestWithParam<bool> {
protected:
    Operations() : loop(GetParam()) {}

    // Gives the newest recorded body of the operation, or an empty string when it was never
    // requested. elementText() then answers "<absent>", so a text comparison fails plainly, but an
    // absence check would still pass; pair such checks with one on an element that must be there.
    std::string lastBody(const std::string& operation) const {
        const auto requests = loop.service.requests(operation);
        return requests.empty() ? std::string() : requests.back().body;
    }

    LoopbackService loop;
};

TEST_P(Operations, accountServiceChecks) {
    QString status;
    ASSERT_TRUE(loop.api.isAccountValid(&status));
    EXPECT_EQ(status, "Valid");

    struct VersionRow {
        const char* version;
        const char* status;
        bool updateUrl;
    };
    const VersionRow versions[] = {
        {"3.1.2.0", "Current", false}, {"3.0.5.0", "OutOfDate", true}, {"2.9.0.0", "Unsupported", true}};
    for (const VersionRow& row : versions) {
        const QString product = QStringLiteral("Uploader");
        const QString version = QString::fromLatin1(row.version);
        QString url = QStringLiteral("unchanged");
        ASSERT_TRUE(loop.api.checkVersion(&product, &version, &status, &url));
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(url != "unchanged", row.updateUrl) << row.version;
        EXPECT_EQ(elementText(lastBody("checkVersion"), "clientVersion"), row.version);
    }
    // A pointer to an empty string still sends the element, with empty text. The expected ""
    // differs from "<absent>", which elementText() would give if the element had been left out.
    const QString empty;
    QString url;
    ASSERT_TRUE(loop.api.checkVersion(&empty, &empty, &status, &url));
    EXPECT_EQ(elementText(lastBody("checkVersion"), "clientProduct"), "");

    struct ResendRow {
        const char* user;
        const char* result;
    };
    // The call succeeds for all three users; whether the password was sent is told by the result
    // text alone, so callers have to read both.
    for (const ResendRow& row :
         {ResendRow{"demo", "Success"}, ResendRow{"nobody", "UserNotFound"}, ResendRow{"plain", "Email"}}) {
        const QString user = QString::fromLatin1(row.user);
        QString result;
        ASSERT_TRUE(loop.api.resendPassword(&user, &result));
        EXPECT_EQ(result, row.result);
    }
    // A fault element in the answer still counts as a completed call here: it returns true and the
    // fault becomes the result text.
    loop.service.script("resendPassword", Outcome::FaultElement);
    const QString demo = QStringLiteral("demo");
    QString result;
    ASSERT_TRUE(loop.api.resendPassword(&demo, &result));
    EXPECT_EQ(result, "Fault"); // a fault without a type
    // With the connection dropped there is no answer to map, so the call returns false and the
    // earlier result text stays.
    loop.service.script("resendPassword", Outcome::Drop);
    result = QStringLiteral("unchanged");
    EXPECT_FALSE(loop.api.resendPassword(&demo, &result));
    EXPECT_EQ(result, "unchanged");

    // The same question is asked twice to show that names are appended, neither replacing the list
    // nor being merged: 1 kept + 2 + 2 = 5. Index 1 is therefore the first name of the first
    // answer.
    std::vector<QString> names{QStringLiteral("kept")};
    ASSERT_TRUE(loop.api.getTimeZoneNames(120, &names));
    ASSERT_TRUE(loop.api.getTimeZoneNames(120, &names));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names[1], "FLE Standard Time");
    EXPECT_EQ(elementText(lastBody("getTimeZoneNames"), "timeZoneOffset"), "120");
}

TEST_P(Operations, accountInformation) {
    // 1262347200000 ms is 2010-01-01 12:00 UTC. Fixing it makes the server time predictable, and
    // the expected value below goes through utcToLocalDateTime(), so the check does not depend on
    // the machine's time zone.
    loop.service.withData([](analysis::ServiceData& data) { data.fixedServerTime = 1262347200000; });
    UserAccount account;
    TDateTime serverTime;
    int offset = 0;
    ASSERT_TRUE(loop.api.getUserInfo(&account, &serverTime, &offset));
    EXPECT_EQ(account.userId, 1);
    EXPECT_EQ(account.firstName, QStringLiteral("Demo"));
    EXPECT_EQ(account.timeZoneName, "FLE Standard Time");
    EXPECT_EQ(account.roles, (std::vector<QString>{QStringLiteral("PRO"), QStringLiteral("USER")}));
    EXPECT_EQ(offset, 120);
    EXPECT_TRUE(sameMillisecond(serverTime, utcToLocalDateTime(TDateTime::encode(2010, 1, 1, 12))));

    // An empty new password travels as an empty element; the service refuses it and changes nothing.
    bool ok = true;
    const QString emptyPassword;
    account.firstName = QStringLiteral("Ädé & <co>");
    ASSERT_TRUE(loop.api.setUserInfo(&account, nullptr, &emptyPassword, &ok));
    EXPECT_FALSE(ok);
    const std::string body = lastBody("setUserInfo");
    // The null user name leaves its element out, while the empty password is sent as an empty one.
    // The service can thus tell "not changed" from "changed to nothing".
    EXPECT_FALSE(hasElement(body, "username"));
    EXPECT_EQ(elementText(body, "newPassword"), "");
    // The expected text is UTF-8 after XML unescaping. The letter d is written as \x64 because a
    // hex escape takes in every hex digit that follows, so a plain d would become part of \x84.
    EXPECT_EQ(elementText(body, "firstName"), "\xc3\x84\x64\xc3\xa9 & <co>");
    // The first name was changed in the same request and must still be "Demo": a refused password
    // rejects the whole update, not just its own field.
    loop.service.withData([](analysis::ServiceData& data) {
        EXPECT_EQ(data.findAccount("demo")->password, "secret");
        EXPECT_EQ(data.findAccount("demo")->firstName, "Demo");
    });

    const QString newPassword = QStringLiteral("new secret");
    ASSERT_TRUE(loop.api.setUserInfo(&account, nullptr, &newPassword, &ok));
    EXPECT_TRUE(ok);
    // The service now holds the new password for this account, so the facade has to be given it
    // before the next call.
    loop.api.setCredentials(QStringLiteral("demo"), newPassword);
    // Asking for a user name that belongs to another account is refused through ok, while the call
    // itself still returns true.
    const QString taken = QStringLiteral("plain");
    ASSERT_TRUE(loop.api.setUserInfo(&account, &taken, nullptr, &ok));
    EXPECT_FALSE(ok);
}

TEST_P(Operations, userSearchRequestAndAppendedResults) {
    Owned<User> users;
    // One record is in the list beforehand, so the sizes below show appending: 1 + 1 match = 2,
    // and the found person is at index 1.
    users.items.push_back(new User);
    const QString empty;
    // The time of day is there to be dropped: 315532800000 is 1980-01-01 00:00 UTC, so the birth
    // date travels as a bare date and 18:30 must not shift it.
    const TDateTime birth = TDateTime::encode(1980, 1, 1, 18, 30);
    ASSERT_TRUE(
        loop.api.getUsers(&empty, nullptr, nullptr, nullptr, nullptr, false, nullptr, &birth, &users.items));
    const std::string body = lastBody("getUsers");
    // An empty search text is left out just like a null one, unlike the empty arguments of
    // checkVersion, which are sent.
    EXPECT_FALSE(hasElement(body, "firstName"));
    EXPECT_FALSE(hasElement(body, "lastName"));
    EXPECT_FALSE(hasElement(body, "onlyWithOpenAssessment"));
    EXPECT_FALSE(hasElement(body, "noCustomerAdmin"));
    // onlyPro is a plain bool and is sent even when false; the open-assessment filter is a pointer
    // and is sent only when given.
    EXPECT_EQ(elementText(body, "onlyPro"), "false");
    EXPECT_EQ(elementText(body, "birthDate"), "315532800000");
    ASSERT_EQ(users.items.size(), 2u);
    EXPECT_EQ(users.items[1]->lastName, QStringLiteral("\u00c4ij\u00e4l\u00e4"));
    EXPECT_EQ(users.items[1]->personName, QStringLiteral("AA-1"));
    EXPECT_FALSE(users.items[1]->username);

    // A fragment from the middle of the last name is enough to match. The professional search adds
    // nothing and the list stays at 2; the same search without that limit appends Anna once more
    // as a separate record, giving 3.
    const QString last = QStringLiteral("ij\u00e4");
    const bool open = true;
    ASSERT_TRUE(
        loop.api.getUsers(nullptr, &last, nullptr, nullptr, nullptr, true, &open, nullptr, &users.items));
    EXPECT_EQ(elementText(lastBody("getUsers"), "onlyWithOpenAssessment"), "true");
    EXPECT_EQ(users.items.size(), 2u); // Anna has no professional role
    ASSERT_TRUE(
        loop.api.getUsers(nullptr, &last, nullptr, nullptr, nullptr, false, &open, nullptr, &users.items));
    EXPECT_EQ(users.items.size(), 3u);
}

TEST_P(Operations, updateUserCreatesOnePersonOrReportsWhyNot) {
    User user;
    user.firstName = QStringLiteral("Cecilia");
    // The name mixes XML's special characters with a non-ASCII letter, so it survives only if the
    // client escapes and encodes it correctly. It is checked in the request and again in what the
    // service stored.
    user.personName = QStringLiteral("C&<\"1\u00e4");
    user.roles = {QStringLiteral("USER")};
    std::int64_t newUserId = -1;
    bool ok = false;
    ASSERT_TRUE(loop.api.updateUser(&user, &newUserId, &ok));
    EXPECT_TRUE(ok);
    EXPECT_GT(newUserId, 0);
    const std::string body = lastBody("updateUser");
    EXPECT_EQ(elementTexts(body, "users").size(), 1u);
    EXPECT_EQ(elementText(body, "personName"), "C&<\"1\xc3\xa4");
    // An unset manualPersonId is sent as false, whereas an unset e-mail address has no element at
    // all.
    EXPECT_EQ(elementText(body, "manualPersonId"), "false");
    EXPECT_FALSE(hasElement(body, "email"));
    loop.service.withData([&](analysis::ServiceData& data) {
        const analysis::Person* person = data.findPerson(newUserId);
        // A failed ASSERT returns from the lambda only, which is enough to keep the next line from
        // using a null person; the test body goes on after it.
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->personName, std::optional<std::string>("C&<\"1\xc3\xa4"));
    });

    // A person name already in use is a refusal, not a failed call: it returns true, sets ok to
    // false and leaves the id at 5.
    User duplicate;
    duplicate.personName = QStringLiteral("AA-1");
    std::int64_t unchanged = 5;
    ASSERT_TRUE(loop.api.updateUser(&duplicate, &unchanged, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(unchanged, 5);

    // A server fault fails the call itself. ok is set to true first to show that it is cleared in
    // this case too.
    loop.service.script("updateUser", Outcome::ServerFault);
    ok = true;
    EXPECT_FALSE(loop.api.updateUser(&user, &unchanged, &ok));
    EXPECT_FALSE(ok);
}

TEST_P(Operations, assessmentsAndGroups) {
    Owned<Assessment> assessments;
    // Each listed status becomes an element of its own, in list order. The filter leaves one
    // assessment of this person; the later call without criteria appends both known ones, so the
    // size becomes 1 + 2 = 3.
    const std::vector<QString> open{None, Some};
    const std::int64_t person = 10;
    ASSERT_TRUE(loop.api.getAssessments(&person, nullptr, &open, &assessments.items));
    EXPECT_EQ(elementTexts(lastBody("getAssessments"), "status"), (std::vector<std::string>{"None", "Some"}));
    EXPECT_FALSE(hasElement(lastBody("getAssessments"), "groupAssessmentId"));
    ASSERT_EQ(assessments.items.size(), 1u);
    EXPECT_EQ(assessments.items[0]->assessmentId, 100);
    EXPECT_EQ(assessments.items[0]->groupAssessmentId, std::optional<std::int64_t>(200));
    EXPECT_TRUE(sameMillisecond(assessments.items[0]->measurementsFrom, TDateTime::encode(2010, 1, 1)));
    ASSERT_TRUE(loop.api.getAssessments(nullptr, nullptr, nullptr, &assessments.items));
    EXPECT_FALSE(hasElement(lastBody("getAssessments"), "status"));
    EXPECT_EQ(assessments.items.size(), 3u);

    Assessment one;
    const std::int64_t id = 100;
    ASSERT_TRUE(loop.api.getAssessment(&id, &one));
    EXPECT_EQ(one.status, "Some");
    EXPECT_TRUE(one.creationTime.has_value());
    // An unknown id is not an error: the call returns true and does not touch the record. A caller
    // notices the missing assessment only by looking at the record.
    Assessment untouched;
    untouched.status = QStringLiteral("kept");
    const std::int64_t missing = 999;
    ASSERT_TRUE(loop.api.getAssessment(&missing, &untouched));
    EXPECT_EQ(untouched.status, "kept");

    Owned<GroupAssessment> groups;
    const bool includeComplete = false;
    ASSERT_TRUE(loop.api.getGroupAssessments(&includeComplete, nullptr, &groups.items));
    EXPECT_EQ(elementText(lastBody("getGroupAssessments"), "includeComplete"), "false");
    EXPECT_FALSE(hasElement(lastBody("getGroupAssessments"), "groupAssessmentId"));
    ASSERT_EQ(groups.items.size(), 1u);
    EXPECT_EQ(groups.items[0]->name, "Team spring");
    EXPECT_EQ(groups.items[0]->projectName, QStringLiteral("Project X"));
    EXPECT_EQ(groups.items[0]->size, 12);
}

TEST_P(Operations, measurementHeadersAndAssessmentMeasurements) {
    // Three measurements of one person that differ in a single trait each: 500 is ordinary, 501 is
    // edited and 502 has a start of zero. The three intervals add up to 1000 + 1000 + 500 = 2500,
    // the data sum expected below.
    loop.service.withData([](analysis::ServiceData& data) {
        analysis::Measurement kept;
        kept.measurementId = 500;
        kept.userId = 10;
        kept.startTimeTz = 1262347200000;
        kept.rr = {1000, 1000, 500};
        analysis::Measurement edited = kept;
        edited.measurementId = 501;
        edited.edited = true;
        analysis::Measurement noStart = kept;
        noStart.measurementId = 502;
        noStart.startTimeTz = 0;
        data.measurements = {kept, edited, noStart};
    });
    // Linking 500 and 502 has to come before the headers are read, because the first header is
    // expected to name assessment 100.
    const std::int64_t assessmentId = 100;
    const std::vector<std::int64_t> ids{500, 502};
    ASSERT_TRUE(loop.api.setAssessmentMeasurements(&assessmentId, &ids));
    EXPECT_EQ(elementTexts(lastBody("setAssessmentMeasurements"), "measurementId"),
              (std::vector<std::string>{"500", "502"}));

    Owned<RriHeader> headers;
    ASSERT_TRUE(loop.api.getMeasurementHeaders(10, nullptr, false, &headers.items));
    const std::string body = lastBody("getMeasurementHeaders");
    EXPECT_EQ(elementText(body, "userId"), "10");
    EXPECT_FALSE(hasElement(body, "assessmentId"));
    EXPECT_FALSE(hasElement(body, "startDate"));
    EXPECT_FALSE(hasElement(body, "editedOnly"));
    // With the flag false the edited measurement is left out, so index 1 is 502. Its zero start is
    // mapped to an empty TDateTime rather than to 1970.
    ASSERT_EQ(headers.items.size(), 2u);
    EXPECT_EQ(headers.items[0]->measurementId, 500);
    EXPECT_EQ(headers.items[0]->dataSum, 2500);
    EXPECT_EQ(headers.items[0]->rriLength, 3);
    // The stored start is taken as wall-clock time: 1262347200000 gives 12:00 with no conversion
    // to local time, unlike the server time of getUserInfo.
    EXPECT_TRUE(sameMillisecond(headers.items[0]->startTime, TDateTime::encode(2010, 1, 1, 12)));
    EXPECT_EQ(headers.items[0]->assessmentIds, std::vector<std::int64_t>{100});
    EXPECT_EQ(headers.items[1]->startTime, TDateTime());
    ASSERT_TRUE(loop.api.getMeasurementHeaders(10, &assessmentId, true, &headers.items));
    EXPECT_EQ(elementText(lastBody("getMeasurementHeaders"), "assessmentId"), "100");
    ASSERT_TRUE(loop.api.getMeasurementHeaders(10, nullptr, true, &headers.items));
    // Headers are appended across calls: the first gave 2, and the two calls with the flag set add
    // 3 between them.
    EXPECT_EQ(headers.items.size(), 5u);
}

TEST_P(Operations, reservationsAndDeviceStatistics) {
    const std::int64_t assessmentId = 100;
    const QString device = QStringLiteral("HW2-0099");
    // This reservation is what makes the second device turn up in the getReservees answer further
    // down, so it must come first.
    ASSERT_TRUE(loop.api.setAssessmentDevice(&assessmentId, &device));
    const std::int64_t unknown = 999;
    EXPECT_FALSE(loop.api.setAssessmentDevice(&unknown, &device)); // answered with a fault element
    // A fault element makes this call return false, yet leaves no error text behind, so an empty
    // lastError() does not mean success.
    EXPECT_TRUE(WSApi::lastError().isEmpty());

    Owned<ReserveeDevice> reservees;
    // An empty name list sends no deviceName element and finds nobody; it does not mean every
    // device.
    const std::vector<QString> none;
    ASSERT_TRUE(loop.api.getReservees(&none, &reservees.items));
    EXPECT_FALSE(hasElement(lastBody("getReservees"), "deviceName"));
    EXPECT_TRUE(reservees.items.empty());
    const std::vector<QString> names{QStringLiteral("HW2-0042"), device};
    ASSERT_TRUE(loop.api.getReservees(&names, &reservees.items));
    ASSERT_EQ(reservees.items.size(), 2u);
    EXPECT_EQ(reservees.items[0]->deviceName, "HW2-0042");
    EXPECT_EQ(reservees.items[0]->userId, 10);
    EXPECT_EQ(reservees.items[0]->user, "AA-1");
    EXPECT_EQ(reservees.items[0]->assessmentId, std::optional<std::int64_t>(100));
    EXPECT_TRUE(sameMillisecond(reservees.items[0]->date, TDateTime::encode(2010, 1, 2)));

    const int count = 17;
    const std::int64_t duration = 360000;
    ASSERT_TRUE(loop.api.setSomeDeviceStatistics(&device, &count, &duration));
    EXPECT_EQ(elementTexts(lastBody("setSomeDeviceStatistics"), "device").size(), 1u);
    loop.service.withData([](analysis::ServiceData& data) {
        ASSERT_EQ(data.deviceStatistics.size(), 1u);
        EXPECT_EQ(data.deviceStatistics[0].name, "HW2-0099");
        EXPECT_EQ(data.deviceStatistics[0].measurementCount, 17);
        EXPECT_EQ(data.deviceStatistics[0].totalDuration, 360000);
    });
}

// Runs each test twice and names the runs "http" and "https" in place of the default index, so a
// failure shows its transport.
INSTANTIATE_TEST_SUITE_P(Transports, Operations, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

} // namespace
