// Records to and from the uploader service's messages.
#include "webservice/RecordMapping.h"

#include "testsupport/SkipOnWindows.h"
#include "testsupport/TimeZoneScope.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// A null pointer in the message becomes an absent value, while a pointer to an empty string
// becomes a present, empty one. Text is read as UTF-8, and characters special to XML, such as &
// and <, pass through unchanged.
TEST(RecordMapping, userListItemKeepsAbsentAndEmptyApart) {
    std::string empty;
    std::string name = "\xc3\x84ij\xc3\xa4 & <co>";
    _ns3__GetUsersResponse_user item;
    item.userId = 42;
    item.manualPersonId = true;
    item.username = &empty;
    item.firstName = &name;
    User user;
    userFromSoap(item, user);
    EXPECT_EQ(user.userId, 42);
    EXPECT_TRUE(user.manualPersonId);
    ASSERT_TRUE(user.username);
    EXPECT_TRUE(user.username->isEmpty());
    EXPECT_EQ(*user.firstName, QStringLiteral("\u00c4ij\u00e4 & <co>"));
    EXPECT_FALSE(user.lastName);
    EXPECT_FALSE(user.email);
    EXPECT_FALSE(user.town);
}

// Each present optional value gets its own allocation in the message, and absent ones stay null.
// The email is set to a null QString, which still counts as present and is sent as "". The caller
// must release the message with freeSoapUser, which also resets the pointers to null.
TEST(RecordMapping, userToSoapAllocatesOnlyPresentValuesAndFreesThem) {
    User user;
    user.userId = 7;
    user.email = QString();
    user.town = QStringLiteral("Turku");
    user.expirationDate = 5;
    user.roles = {QStringLiteral("PRO"), QStringLiteral("USER")};
    ns3__User message;
    userToSoap(user, message);
    ASSERT_NE(message.email, nullptr);
    EXPECT_EQ(*message.email, "");
    EXPECT_EQ(*message.town, "Turku");
    EXPECT_EQ(message.username, nullptr);
    EXPECT_EQ(message.personnelGroupId, nullptr);
    EXPECT_EQ(*message.expirationDate, 5);
    EXPECT_EQ(message.role, (std::vector<std::string>{"PRO", "USER"}));
    freeSoapUser(message);
    EXPECT_EQ(message.email, nullptr);
    EXPECT_EQ(message.town, nullptr);
    EXPECT_EQ(message.expirationDate, nullptr);
}

// The source is destroyed before the copies are read, so a copy that shared its storage would fail
// here. The assigned record starts with an email that the source lacks; assignment has to clear
// it, not merge the two.
TEST(RecordMapping, userCopiesAreDeep) {
    auto source = std::make_unique<User>();
    source->personName = QStringLiteral("P-1");
    source->roles = {QStringLiteral("PRO")};
    source->expirationDate = 9;
    User copy = *source;
    User assigned;
    assigned.email = QStringLiteral("old");
    assigned = *source;
    source.reset();
    for (const User* user : {&copy, &assigned}) {
        EXPECT_EQ(*user->personName, QStringLiteral("P-1"));
        EXPECT_EQ(user->roles, std::vector<QString>{QStringLiteral("PRO")});
        EXPECT_EQ(*user->expirationDate, 9);
        EXPECT_FALSE(user->email);
    }
    // Assigning a record to itself keeps it.
    const User& same = assigned;
    assigned = same;
    EXPECT_EQ(*assigned.personName, QStringLiteral("P-1"));
}

// Sends an account to the message form and back. An explicit false for allowAdvertising must
// return as false and not as absent, and the email that was never set must stay absent. The
// message is freed only after the comparisons, since userAccountToSoap allocates its optional
// fields.
TEST(RecordMapping, userAccountRoundTrip) {
    UserAccount account;
    account.userId = 3;
    account.language = QStringLiteral("sv");
    account.timeZoneName = QStringLiteral("W. Europe Standard Time");
    account.allowAdvertising = false;
    account.lastLoginTime = 1262347200000;
    account.phone = QStringLiteral("+358");
    account.roles = {QStringLiteral("PRO")};
    ns3__UserAccount message;
    userAccountToSoap(account, message);
    UserAccount back;
    userAccountFromSoap(message, back);
    EXPECT_EQ(back.userId, 3);
    EXPECT_EQ(back.language, account.language);
    EXPECT_EQ(back.timeZoneName, account.timeZoneName);
    EXPECT_EQ(back.allowAdvertising, std::optional<bool>(false));
    EXPECT_EQ(back.lastLoginTime, account.lastLoginTime); // epoch milliseconds, not converted
    EXPECT_EQ(back.phone, account.phone);
    EXPECT_FALSE(back.email);
    EXPECT_EQ(back.roles, account.roles);
    freeSoapUserAccount(message);
    EXPECT_EQ(message.phone, nullptr);
    EXPECT_EQ(message.allowAdvertising, nullptr);
}

// Both times hold the same instant, 2010-01-01 12:00 UTC. The creation time is converted to the
// process's zone and reads 14:00 at UTC+2, while the measurement start stays at 12:00. A
// measurementsFrom of 0 is taken as a real time, 1970-01-01, not as a missing one.
TEST(RecordMapping, assessmentCreationTimeIsLocalAndStartTimeIsNot) {
    SKIP_ON_WINDOWS("the process's time zone comes from TZ only on Linux");
    // The sign in Etc names is reversed: GMT-2 lies two hours east of Greenwich. The optional lets
    // the scope end before the test does.
    std::optional<testsupport::TimeZoneScope> zone(std::in_place,
                                                   "Etc/GMT-2"); // UTC+2 without daylight saving
    LONG64 created = 1262347200000;
    LONG64 start = 1262347200000;
    std::string task = "All";
    ns3__Assessment message;
    message.assessmentId = 5;
    message.status = "Some";
    message.creationTime = &created;
    message.measurementStartTimeTz = &start;
    message.measurementsFrom = 0;
    message.measurementsTask = &task;
    Assessment assessment;
    assessmentFromSoap(message, assessment);
    // The conversion has already happened in assessmentFromSoap, so the expected values can be
    // compared once the zone scope has ended.
    zone.reset();
    EXPECT_TRUE(sameMillisecond(*assessment.creationTime, TDateTime::encode(2010, 1, 1, 14)));
    EXPECT_TRUE(sameMillisecond(*assessment.measurementStartTime, TDateTime::encode(2010, 1, 1, 12)));
    EXPECT_TRUE(sameMillisecond(assessment.measurementsFrom, TDateTime::encode(1970, 1, 1)));
    EXPECT_EQ(*assessment.measurementsTask, QStringLiteral("All"));
    EXPECT_FALSE(assessment.notes);
}

// The list form fills only part of an Assessment. The remaining optional fields must stay absent,
// so that a caller can tell "not delivered" from a zero or empty value.
TEST(RecordMapping, listItemLeavesTheFullAssessmentsFieldsAbsent) {
    LONG64 group = 200;
    _ns3__GetAssessmentsResponse_assessment item;
    item.assessmentId = 1;
    item.status = "None";
    item.groupAssessmentId = &group;
    Assessment assessment;
    assessmentListItemFromSoap(item, assessment);
    EXPECT_EQ(assessment.groupAssessmentId, std::optional<std::int64_t>(200));
    EXPECT_FALSE(assessment.creationTime);
    EXPECT_FALSE(assessment.measurementStartTime);
    EXPECT_FALSE(assessment.profileTask);
}

// Here a start time of 0 means "none" and gives a default TDateTime, unlike an assessment's
// measurementsFrom, where 0 is 1970-01-01. Associations without an assessment id are skipped: two
// go in, and only 100 comes out.
TEST(RecordMapping, measurementHeaderZeroStartAndAssociations) {
    LONG64 assessmentId = 100;
    ns3__Analysis withId, withoutId;
    withId.assessmentId = &assessmentId;
    ns3__MeasurementHeader header;
    header.measurementId = 9;
    header.dataSum = 120000;
    header.rriLength = 150;
    header.startTimeTz = 0;
    header.association = {&withoutId, &withId};
    RriHeader record;
    rriHeaderFromSoap(header, record);
    EXPECT_EQ(record.startTime, TDateTime());
    EXPECT_EQ(record.assessmentIds, std::vector<std::int64_t>{100});
    EXPECT_EQ(record.dataSum, 120000);
    EXPECT_EQ(record.rriLength, 150);
}

// These times are mapped without a shift to local time: 1262304000000 is midnight and
// 1262347200000 is noon UTC on 2010-01-01. No zone is set in this test, so the expected values
// must hold whatever zone the machine uses. Ids and times that the message lacks stay absent.
TEST(RecordMapping, groupAssessmentAndReservee) {
    LONG64 from = 1262304000000;
    _ns3__GetGroupAssessmentsResponse_GroupAssessment group;
    group.groupAssessmentId = 2;
    group.name = "G";
    group.size = 4;
    group.devicesAssociated = 3;
    group.measurementsFrom = &from;
    GroupAssessment record;
    groupAssessmentFromSoap(group, record);
    EXPECT_EQ(record.size, 4);
    EXPECT_EQ(record.devicesAssociated, 3);
    EXPECT_TRUE(sameMillisecond(*record.measurementsFrom, TDateTime::encode(2010, 1, 1)));
    EXPECT_FALSE(record.measurementsTo);
    EXPECT_FALSE(record.projectId);

    ns3__Reservee reservee;
    reservee.userId = 10;
    reservee.deviceName = "HW2-1";
    reservee.user = "\xc3\x84";
    reservee.date = 1262347200000;
    ReserveeDevice device;
    reserveeFromSoap(reservee, device);
    EXPECT_EQ(device.user, QStringLiteral("\u00c4"));
    EXPECT_FALSE(device.assessmentId);
    EXPECT_TRUE(sameMillisecond(device.date, TDateTime::encode(2010, 1, 1, 12)));
}

} // namespace
