// Responses read from strings through the proxies' receive halves: absent, nil and empty
// members, repeated elements split by others, unknown elements, bad values and SOAP faults.
#include "MessageCapture.h"
#include "soapAccountServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingProxy.h"

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// With SOAP_C_UTFSTRING the strings read from a message hold UTF-8, so a parsed name can be
// compared byte for byte with the literal in the test.
constexpr soap_mode kClientMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;

// Gives each test a new pair of proxies. A test passes the inner body XML to readUploader or
// readAccount, which wrap it in an envelope; read then hands the text to the proxy and calls the
// receive half of one operation. Nothing is sent first, so a test sees the parser alone.
class ResponseParseTest : public ::testing::Test {
protected:
    // Objects the parser creates are tied to the proxy's context, as the check of the soap member
    // in the first test shows. The proxies are members of the fixture and therefore outlive the
    // responses declared inside a test.
    AccountServiceBindingProxy account{kClientMode, kClientMode};
    ExternalUploader63ServiceBindingProxy uploader{kClientMode, kClientMode};

    // Reads `message` as the answer of one operation of `proxy` into `response`.
    template <typename Proxy, typename Response>
    int read(Proxy& proxy, int (Proxy::*receive)(Response*), Response& response, std::string message) {
        // The feed has to exist until the receive call has returned, since it is where the proxy
        // gets its input. It owns the message, which is moved into it, so callers may pass a
        // temporary.
        ResponseFeed feed(&proxy, std::move(message));
        return (proxy.*receive)(&response);
    }

    // Takes only the content of the body. The tests use prefixes such as ns1, ns3, SOAP-ENV and
    // xsi without declaring them, so they depend on the envelope added here. A test that needs its
    // own envelope or an HTTP header calls read directly.
    template <typename Response>
    int readUploader(int (ExternalUploader63ServiceBindingProxy::*receive)(Response*), Response& response,
                     std::string_view body) {
        return read(uploader, receive, response, responseEnvelope(body));
    }

    // The same for the account service; the receive functions are members of different classes, so
    // each proxy has its own helper.
    template <typename Response>
    int readAccount(int (AccountServiceBindingProxy::*receive)(Response*), Response& response,
                    std::string_view body) {
        return read(account, receive, response, responseEnvelope(body));
    }
};

using Uploader = ExternalUploader63ServiceBindingProxy;
using Account = AccountServiceBindingProxy;

TEST_F(ResponseParseTest, measurementHeadersInAnyOrderWithUnknownChildrenAndSplitRuns) {
    // The reply puts an association before the id, another after it, and unknown elements between
    // them. The reader has to match children by name and not by position.
    ns3__GetMeasurementHeadersResponse r;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_getMeasurementHeaders, r,
                  "<ns3:getMeasurementHeadersResponse>"
                  "<ns3:measurement>"
                  "<ns3:association><ns3:analysisId>1</ns3:analysisId><ns3:type>HRV</ns3:type>"
                  "<ns3:status>All</ns3:status><ns3:assessmentId>70</ns3:assessmentId></ns3:association>"
                  "<ns3:rriLength>300</ns3:rriLength><ns3:dataSum>240000</ns3:dataSum>"
                  "<x:extra xmlns:x=\"urn:other\"><x:deep><ns3:association/></x:deep></x:extra>"
                  "<ns3:startTimeTz>1700000000000</ns3:startTimeTz><ns3:measurementId>9</ns3:measurementId>"
                  "<ns3:association><ns3:analysisId>2</ns3:analysisId>"
                  "<ns3:type xsi:nil=\"true\"/><ns3:status>None</ns3:status></ns3:association>"
                  "<ns3:edited>1</ns3:edited><ns3:newerServerField>x</ns3:newerServerField>"
                  "</ns3:measurement>"
                  "<ns3:measurement><ns3:measurementId>10</ns3:measurementId></ns3:measurement>"
                  "</ns3:getMeasurementHeadersResponse>"),
              SOAP_OK);
    ASSERT_EQ(r.measurement.size(), 2u);
    const ns3__MeasurementHeader& first = *r.measurement[0];
    EXPECT_EQ(first.measurementId, 9);
    EXPECT_EQ(first.startTimeTz, 1700000000000);
    EXPECT_EQ(first.dataSum, 240000);
    EXPECT_EQ(first.rriLength, 300);
    // The member is optional, so it is a pointer, and the text 1 counts as true. The device
    // version is missing from the reply and stays null.
    ASSERT_NE(first.edited, nullptr);
    EXPECT_TRUE(*first.edited);
    EXPECT_EQ(first.deviceMajorVersion, nullptr);
    // Two and not three: the association nested in the unknown element is skipped together with
    // its parent, and the two real ones are joined into one list although other elements separate
    // them.
    ASSERT_EQ(first.association.size(), 2u);
    EXPECT_EQ(first.association[0]->analysisId, 1);
    ASSERT_NE(first.association[0]->assessmentId, nullptr);
    EXPECT_EQ(*first.association[0]->assessmentId, 70);
    EXPECT_EQ(first.association[1]->analysisId, 2);
    // A nil element for a plain string leaves the string empty, as there is no pointer that could
    // be null.
    EXPECT_EQ(first.association[1]->type, "");
    EXPECT_EQ(first.association[1]->assessmentId, nullptr);
    // Items made while reading carry a pointer to the context that read them.
    EXPECT_EQ(first.association[0]->soap, &uploader);
    const ns3__MeasurementHeader& second = *r.measurement[1];
    // The second header gives only an id. Its empty list and null pointer show that nothing leaks
    // over from the item before it.
    EXPECT_EQ(second.measurementId, 10);
    EXPECT_EQ(second.edited, nullptr);
    EXPECT_TRUE(second.association.empty());
}

// This list is a plain vector, so no items means an empty vector. Lists held by pointer behave
// differently and stay null, as a later test shows.
TEST_F(ResponseParseTest, emptyListResponseReadsAsEmptyVector) {
    ns3__GetMeasurementHeadersResponse r;
    ASSERT_EQ(readUploader(&Uploader::recv_getMeasurementHeaders, r, "<ns3:getMeasurementHeadersResponse/>"),
              SOAP_OK);
    EXPECT_TRUE(r.measurement.empty());
}

// A missing and a nil account both read as success with a null pointer, even though the member is
// required. Callers therefore have to check the pointer after SOAP_OK. An empty element does
// create an account, with its members at their defaults.
TEST_F(ResponseParseTest, requiredAccountAbsentNilOrEmpty) {
    struct Row {
        const char* body;
        bool present;
    };
    const Row rows[] = {
        {"<ns3:getUserInfoResponse><ns3:currentTime>5</ns3:currentTime></ns3:getUserInfoResponse>", false},
        {"<ns3:getUserInfoResponse><ns3:userAccount xsi:nil=\"true\"/></ns3:getUserInfoResponse>", false},
        {"<ns3:getUserInfoResponse><ns3:userAccount/></ns3:getUserInfoResponse>", true},
    };
    for (const Row& row : rows) {
        // A new response for each row, so that an account read in one row cannot be mistaken for
        // the result of the next.
        ns3__GetUserInfoResponse r;
        ASSERT_EQ(readUploader(&Uploader::recv_getUserInfo, r, row.body), SOAP_OK) << row.body;
        ASSERT_EQ(r.userAccount != nullptr, row.present) << row.body;
        if (row.present) {
            EXPECT_EQ(r.userAccount->userId, 0);
            EXPECT_EQ(r.userAccount->language, "");
            EXPECT_EQ(r.userAccount->firstName, nullptr);
            EXPECT_TRUE(r.userAccount->role.empty());
        }
    }
}

TEST_F(ResponseParseTest, userInfoWithAccountAndRolesInOrder) {
    // The two roles are separated by other members and must still end up in one list in document
    // order. The name mixes UTF-8 bytes with an escaped ampersand, which is decoded to a plain
    // one.
    ns3__GetUserInfoResponse r;
    ASSERT_EQ(
        readUploader(&Uploader::recv_getUserInfo, r,
                     "<ns3:getUserInfoResponse><ns3:timeZoneOffset>-180</ns3:timeZoneOffset>"
                     "<ns3:userAccount><ns3:role>PRO</ns3:role><ns3:userId>77</ns3:userId>"
                     "<ns3:firstName>\xc3\x84ij\xc3\xa4 &amp; co</ns3:firstName><ns3:role>USER</ns3:role>"
                     "<ns3:manualPersonId>true</ns3:manualPersonId><ns3:language>fi</ns3:language>"
                     "</ns3:userAccount><ns3:currentTime>1700000000123</ns3:currentTime>"
                     "</ns3:getUserInfoResponse>"),
        SOAP_OK);
    ASSERT_NE(r.userAccount, nullptr);
    EXPECT_EQ(r.currentTime, 1700000000123);
    EXPECT_EQ(r.timeZoneOffset, -180);
    EXPECT_EQ(r.userAccount->userId, 77);
    ASSERT_NE(r.userAccount->firstName, nullptr);
    EXPECT_EQ(*r.userAccount->firstName, "\xc3\x84ij\xc3\xa4 & co");
    EXPECT_TRUE(r.userAccount->manualPersonId);
    EXPECT_EQ(r.userAccount->role, (std::vector<std::string>{"PRO", "USER"}));
    // The time zone name is not in the reply. It is a plain string, so absence shows as an empty
    // text and cannot be told from an empty element.
    EXPECT_EQ(r.userAccount->timeZoneName, "");
}

// In these responses the list is a pointer to a vector that is only created with the first item.
// Code that uses it has to test for null before it asks for the size.
TEST_F(ResponseParseTest, listsHeldByPointerStayNullWithoutItems) {
    ns3__GetUsersResponse users;
    ASSERT_EQ(readUploader(&Uploader::recv_getUsers, users, "<ns3:getUsersResponse/>"), SOAP_OK);
    EXPECT_EQ(users.user, nullptr);
    // An unknown child is skipped and does not cause an empty list to be created.
    ns3__GetAssessmentsResponse assessments;
    ASSERT_EQ(readUploader(&Uploader::recv_getAssessments, assessments,
                           "<ns3:getAssessmentsResponse><ns3:other/></ns3:getAssessmentsResponse>"),
              SOAP_OK);
    EXPECT_EQ(assessments.assessment, nullptr);
    // Element names are compared with their case, so the item written with a small g is treated as
    // an unknown element and the list stays null.
    ns3__GetGroupAssessmentsResponse groups;
    ASSERT_EQ(
        readUploader(
            &Uploader::recv_getGroupAssessments, groups,
            "<ns3:getGroupAssessmentsResponse><ns3:groupAssessment/></ns3:getGroupAssessmentsResponse>"),
        SOAP_OK);
    EXPECT_EQ(groups.GroupAssessment, nullptr) << "the element name has a capital G";
    ns3__UpdateUserResponse updated;
    ASSERT_EQ(readUploader(&Uploader::recv_updateUser, updated, "<ns3:updateUserResponse/>"), SOAP_OK);
    EXPECT_EQ(updated.user, nullptr);
    EXPECT_EQ(updated.fault, nullptr);
}

TEST_F(ResponseParseTest, usersSplitByUnknownElementKeepDocumentOrderAndFirstDuplicate) {
    // Three things are mixed here: a repeated id within a user, a user nested in an unknown
    // element, and a real user after it. The nested user with id 50 must not appear, so two users
    // remain.
    ns3__GetUsersResponse r;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_getUsers, r,
                  "<ns3:getUsersResponse>"
                  "<ns3:user><ns3:userId>1</ns3:userId><ns3:userId>99</ns3:userId>"
                  "<ns3:personName>P1</ns3:personName></ns3:user>"
                  "<ns3:paging><ns3:user><ns3:userId>50</ns3:userId></ns3:user></ns3:paging>"
                  "<ns3:user><ns3:userId>2</ns3:userId><ns3:manualPersonId>1</ns3:manualPersonId></ns3:user>"
                  "</ns3:getUsersResponse>"),
              SOAP_OK);
    ASSERT_NE(r.user, nullptr);
    ASSERT_EQ(r.user->size(), 2u);
    // The first user has the ids 1 and 99. The first value is kept, and the second is skipped like
    // an unknown element.
    EXPECT_EQ((*r.user)[0].userId, 1);
    ASSERT_NE((*r.user)[0].personName, nullptr);
    EXPECT_EQ(*(*r.user)[0].personName, "P1");
    EXPECT_FALSE((*r.user)[0].manualPersonId);
    EXPECT_EQ((*r.user)[1].userId, 2);
    EXPECT_TRUE((*r.user)[1].manualPersonId);
}

TEST_F(ResponseParseTest, groupAssessmentsAndAssessmentItems) {
    // One group with its lower measurement limit left out, so one of two sibling pointers is null
    // and the other is set.
    ns3__GetGroupAssessmentsResponse groups;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_getGroupAssessments, groups,
                  "<ns3:getGroupAssessmentsResponse><ns3:GroupAssessment>"
                  "<ns3:groupAssessmentId>4</ns3:groupAssessmentId><ns3:name>Team</ns3:name>"
                  "<ns3:status>Some</ns3:status><ns3:size>12</ns3:size>"
                  "<ns3:devicesAssociated>3</ns3:devicesAssociated><ns3:measurementsTo>9</ns3:measurementsTo>"
                  "</ns3:GroupAssessment></ns3:getGroupAssessmentsResponse>"),
              SOAP_OK);
    ASSERT_NE(groups.GroupAssessment, nullptr);
    ASSERT_EQ(groups.GroupAssessment->size(), 1u);
    const auto& g = groups.GroupAssessment->front();
    EXPECT_EQ(g.groupAssessmentId, 4);
    EXPECT_EQ(g.name, "Team");
    EXPECT_EQ(g.size, 12);
    EXPECT_EQ(g.devicesAssociated, 3);
    EXPECT_EQ(g.measurementsFrom, nullptr);
    ASSERT_NE(g.measurementsTo, nullptr);
    EXPECT_EQ(*g.measurementsTo, 9);

    // The first assessment is filled and the second has only an id, so the null device name at
    // index 1 shows that the value HW2-1 stays with its own item.
    ns3__GetAssessmentsResponse assessments;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_getAssessments, assessments,
                  "<ns3:getAssessmentsResponse><ns3:assessment><ns3:assessmentId>5</ns3:assessmentId>"
                  "<ns3:status>None</ns3:status><ns3:userId>6</ns3:userId>"
                  "<ns3:measurementsFrom>1</ns3:measurementsFrom><ns3:measurementsTo>2</ns3:measurementsTo>"
                  "<ns3:deviceName>HW2-1</ns3:deviceName></ns3:assessment>"
                  "<ns3:assessment><ns3:assessmentId>7</ns3:assessmentId></ns3:assessment>"
                  "</ns3:getAssessmentsResponse>"),
              SOAP_OK);
    ASSERT_NE(assessments.assessment, nullptr);
    ASSERT_EQ(assessments.assessment->size(), 2u);
    EXPECT_EQ(assessments.assessment->at(0).status, "None");
    ASSERT_NE(assessments.assessment->at(0).deviceName, nullptr);
    EXPECT_EQ(*assessments.assessment->at(0).deviceName, "HW2-1");
    EXPECT_EQ(assessments.assessment->at(1).assessmentId, 7);
    EXPECT_EQ(assessments.assessment->at(1).deviceName, nullptr);
}

// The same rule as for the user account: nil gives a null pointer, while an empty element gives an
// object with an id of 0, an empty status and null for the optional notes.
TEST_F(ResponseParseTest, requiredAssessmentNilOrEmpty) {
    ns3__GetAssessmentResponse nil;
    ASSERT_EQ(
        readUploader(
            &Uploader::recv_getAssessment, nil,
            "<ns3:getAssessmentResponse><ns3:assessment xsi:nil=\"true\"/></ns3:getAssessmentResponse>"),
        SOAP_OK);
    EXPECT_EQ(nil.assessment, nullptr);
    ns3__GetAssessmentResponse empty;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_getAssessment, empty,
                  "<ns3:getAssessmentResponse><ns3:assessment></ns3:assessment></ns3:getAssessmentResponse>"),
              SOAP_OK);
    ASSERT_NE(empty.assessment, nullptr);
    EXPECT_EQ(empty.assessment->assessmentId, 0);
    EXPECT_EQ(empty.assessment->status, "");
    EXPECT_EQ(empty.assessment->notes, nullptr);
}

// This fault is an ordinary member of the response, so the read returns SOAP_OK even when the
// service reports a failure in it. A caller has to look at the pointer as well as the status. An
// absent and a nil fault both leave it null.
TEST_F(ResponseParseTest, faultMemberAbsentNilOrPresent) {
    struct Row {
        const char* fault;
        bool present;
    };
    const Row rows[] = {
        {"", false},
        {"<ns3:fault xsi:nil=\"true\"/>", false},
        {"<ns3:fault><ns1:message>first</ns1:message><ns1:className>NoSuchUser</ns1:className>"
         "<ns1:message>second</ns1:message><ns1:value>42</ns1:value></ns3:fault>",
         true},
    };
    for (const Row& row : rows) {
        ns3__CreateMeasurementsResponse r;
        // The first piece is made a std::string because two character pointers cannot be joined
        // with a plus sign.
        const std::string body =
            std::string("<ns3:createMeasurementsResponse>") + row.fault + "</ns3:createMeasurementsResponse>";
        ASSERT_EQ(readUploader(&Uploader::recv_createMeasurements, r, body), SOAP_OK) << body;
        ASSERT_EQ(r.fault != nullptr, row.present) << body;
        if (row.present) {
            EXPECT_EQ(r.fault->className, "NoSuchUser");
            ASSERT_NE(r.fault->message, nullptr);
            // The message occurs twice with another element in between, and the first one is kept.
            // The type is not in the reply and stays null.
            EXPECT_EQ(*r.fault->message, "first");
            EXPECT_EQ(r.fault->type, nullptr);
            ASSERT_NE(r.fault->value, nullptr);
            EXPECT_EQ(*r.fault->value, "42");
        }
    }
}

TEST_F(ResponseParseTest, faultMembersOfTheOtherResponses) {
    // The children are in the ns1 namespace whatever the response around them, so one text fits
    // both the uploader's and the account service's responses. Only the fault element itself takes
    // the namespace of its response.
    const char* fault = "<ns1:className>E</ns1:className><ns1:type>Busy</ns1:type>";
    ns3__SetUserInfoResponse setUser;
    ASSERT_EQ(readUploader(&Uploader::recv_setUserInfo, setUser,
                           std::string("<ns3:setUserInfoResponse><ns3:fault>") + fault +
                               "</ns3:fault></ns3:setUserInfoResponse>"),
              SOAP_OK);
    ASSERT_NE(setUser.fault, nullptr);
    // A response without any children is read as success with no fault.
    ns3__SetPersonalInfoResponse personal;
    ASSERT_EQ(readUploader(&Uploader::recv_setPersonalInfo, personal, "<ns3:setPersonalInfoResponse/>"),
              SOAP_OK);
    EXPECT_EQ(personal.fault, nullptr);
    ns3__SetAssessmentDeviceResponse device;
    ASSERT_EQ(readUploader(&Uploader::recv_setAssessmentDevice, device,
                           std::string("<ns3:setAssessmentDeviceResponse><ns3:fault>") + fault +
                               "</ns3:fault></ns3:setAssessmentDeviceResponse>"),
              SOAP_OK);
    ASSERT_NE(device.fault, nullptr);
    ns2__ResendPasswordResponse resend;
    ASSERT_EQ(readAccount(&Account::recv_resendPassword, resend,
                          std::string("<ns2:resendPasswordResponse><ns2:fault>") + fault +
                              "</ns2:fault></ns2:resendPasswordResponse>"),
              SOAP_OK);
    ASSERT_NE(resend.fault, nullptr);
    ASSERT_NE(resend.fault->type, nullptr);
    EXPECT_EQ(*resend.fault->type, "Busy");
}

TEST_F(ResponseParseTest, updateUserItemsThenFault) {
    // Items and a fault can come in the same reply, and the reader keeps both. A set fault
    // therefore does not mean that the list is empty.
    ns3__UpdateUserResponse r;
    ASSERT_EQ(
        readUploader(&Uploader::recv_updateUser, r,
                     "<ns3:updateUserResponse><ns3:user><ns3:userId>31</ns3:userId>"
                     "<ns3:personName>A-17</ns3:personName></ns3:user>"
                     "<ns3:user><ns3:userId>32</ns3:userId></ns3:user>"
                     "<ns3:fault><ns1:className>Dup</ns1:className></ns3:fault></ns3:updateUserResponse>"),
        SOAP_OK);
    ASSERT_NE(r.user, nullptr);
    ASSERT_EQ(r.user->size(), 2u);
    EXPECT_EQ(r.user->at(0).userId, 31);
    EXPECT_EQ(r.user->at(0).personName, "A-17");
    // In this response the person name is a plain string, so a missing one is empty. In the users
    // list the same name is held by pointer.
    EXPECT_EQ(r.user->at(1).personName, "");
    ASSERT_NE(r.fault, nullptr);
    EXPECT_EQ(r.fault->className, "Dup");
}

TEST_F(ResponseParseTest, accountResponsesMissingOrDuplicateValues) {
    // An empty reply is a successful read with an empty status, so a caller must be ready for a
    // status that is neither of the expected words.
    ns2__CheckVersionResponse missing;
    ASSERT_EQ(readAccount(&Account::recv_checkVersion, missing, "<ns2:checkVersionResponse/>"), SOAP_OK);
    EXPECT_EQ(missing.status, "");
    EXPECT_EQ(missing.updateUrl, nullptr);
    ns2__CheckVersionResponse twice;
    ASSERT_EQ(readAccount(
                  &Account::recv_checkVersion, twice,
                  "<ns2:checkVersionResponse><ns2:status>UPDATE</ns2:status><ns2:status>OK</ns2:status>"
                  "<ns2:updateUrl>https://example.com/setup.exe</ns2:updateUrl></ns2:checkVersionResponse>"),
              SOAP_OK);
    // The status is given as UPDATE and then as OK. The first value stays, as with the repeated
    // user id.
    EXPECT_EQ(twice.status, "UPDATE");
    ASSERT_NE(twice.updateUrl, nullptr);
    EXPECT_EQ(*twice.updateUrl, "https://example.com/setup.exe");
    ns2__IsAccountValidResponse valid;
    ASSERT_EQ(readAccount(
                  &Account::recv_isAccountValid, valid,
                  "<ns2:isAccountValidResponse><ns2:status>VALID</ns2:status></ns2:isAccountValidResponse>"),
              SOAP_OK);
    EXPECT_EQ(valid.status, "VALID");
}

TEST_F(ResponseParseTest, timeZoneNamesInRunsSplitByAnotherElement) {
    // Another element splits the names into runs of two and one. They must join into a single list
    // of three in document order, and the foreign element must not end the list.
    ns2__GetTimeZoneNamesResponse r;
    ASSERT_EQ(
        readAccount(&Account::recv_getTimeZoneNames, r,
                    "<ns2:getTimeZoneNamesResponse><ns2:timeZoneName>Europe/Helsinki</ns2:timeZoneName>"
                    "<ns2:timeZoneName>Europe/Riga</ns2:timeZoneName><ns2:note>x</ns2:note>"
                    "<ns2:timeZoneName>Europe/Tallinn</ns2:timeZoneName></ns2:getTimeZoneNamesResponse>"),
        SOAP_OK);
    EXPECT_EQ(r.timeZoneName, (std::vector<std::string>{"Europe/Helsinki", "Europe/Riga", "Europe/Tallinn"}));
    ns2__GetTimeZoneNamesResponse none;
    ASSERT_EQ(readAccount(&Account::recv_getTimeZoneNames, none, "<ns2:getTimeZoneNamesResponse/>"), SOAP_OK);
    EXPECT_TRUE(none.timeZoneName.empty());
}

TEST_F(ResponseParseTest, reserveesSplitByUnknownElementAndMissingDate) {
    // The first item has no date, which reads as 0 because the date is a plain member. The second
    // has a date but no assessment, which is null because it is a pointer. The unknown element
    // between them neither ends the list nor adds to it.
    ns3__GetReserveesResponse r;
    ASSERT_EQ(readUploader(&Uploader::recv_getReservees, r,
                           "<ns3:getReserveesResponse>"
                           "<ns3:reservee><ns3:deviceName>HW2-1</ns3:deviceName><ns3:userId>3</ns3:userId>"
                           "<ns3:user>Anna</ns3:user><ns3:assessmentId>8</ns3:assessmentId></ns3:reservee>"
                           "<ns3:unexpected/>"
                           "<ns3:reservee><ns3:deviceName>HW2-2</ns3:deviceName><ns3:date>86400000</ns3:date>"
                           "</ns3:reservee></ns3:getReserveesResponse>"),
              SOAP_OK);
    ASSERT_EQ(r.reservee.size(), 2u);
    EXPECT_EQ(r.reservee[0]->deviceName, "HW2-1");
    EXPECT_EQ(r.reservee[0]->date, 0);
    ASSERT_NE(r.reservee[0]->assessmentId, nullptr);
    EXPECT_EQ(*r.reservee[0]->assessmentId, 8);
    EXPECT_EQ(r.reservee[1]->deviceName, "HW2-2");
    EXPECT_EQ(r.reservee[1]->date, 86400000);
    EXPECT_EQ(r.reservee[1]->assessmentId, nullptr);
}

TEST_F(ResponseParseTest, journalIdsAndMemberlessResponses) {
    // The marker ids 1 and 2 stand on either side of a note id. Each value goes to the list of its
    // own element name, giving 1 and 2 in one and 7 in the other.
    ns3__UpdateJournalMarkersResponse ids;
    ASSERT_EQ(readUploader(
                  &Uploader::recv_updateJournalMarkers, ids,
                  "<ns3:updateJournalMarkersResponse><ns3:markerId>1</ns3:markerId><ns3:noteId>7</ns3:noteId>"
                  "<ns3:markerId>2</ns3:markerId></ns3:updateJournalMarkersResponse>"),
              SOAP_OK);
    EXPECT_EQ(ids.markerId, (std::vector<LONG64>{1, 2}));
    EXPECT_EQ(ids.noteId, (std::vector<LONG64>{7}));
    // This response type has no members to fill, so whatever children the reply has are skipped
    // and the read succeeds.
    ns3__SetSomeDeviceStatisticsResponse statistics;
    EXPECT_EQ(readUploader(&Uploader::recv_setSomeDeviceStatistics, statistics,
                           "<ns3:setSomeDeviceStatisticsResponse><ns3:any><ns3:thing/></ns3:any>"
                           "</ns3:setSomeDeviceStatisticsResponse>"),
              SOAP_OK);
    ns3__SetAssessmentMeasurementsResponse tied;
    EXPECT_EQ(readUploader(&Uploader::recv_setAssessmentMeasurements, tied,
                           "<ns3:setAssessmentMeasurementsResponse/>"),
              SOAP_OK);
}

TEST_F(ResponseParseTest, booleanTexts) {
    // A row gives the text, the expected status and, where the read succeeds, the expected value.
    struct Row {
        const char* text;
        int status;
        bool value;
    };
    // The reader accepts true, false, 1 and 0 and ignores spaces around the word. Case matters, so
    // TRUE is refused like any other word, and so is a number such as 2. An empty element has a
    // status of its own, SOAP_EMPTY instead of SOAP_TYPE.
    const Row rows[] = {{"true", SOAP_OK, true},   {"false", SOAP_OK, false}, {"1", SOAP_OK, true},
                        {"0", SOAP_OK, false},     {" true ", SOAP_OK, true}, {"TRUE", SOAP_TYPE, false},
                        {"yes", SOAP_TYPE, false}, {"2", SOAP_TYPE, false},   {"", SOAP_EMPTY, false}};
    for (const Row& row : rows) {
        ns3__CheckUsernameAvailabilityResponse r;
        const std::string body = std::string("<ns3:checkUsernameAvailabilityResponse><ns3:isAvailable>") +
                                 row.text + "</ns3:isAvailable></ns3:checkUsernameAvailabilityResponse>";
        EXPECT_EQ(readUploader(&Uploader::recv_checkUsernameAvailability, r, body), row.status) << row.text;
        // The value is only compared after a successful read, so the false in the failing rows is
        // a filler and not an expectation.
        if (row.status == SOAP_OK) {
            EXPECT_EQ(r.isAvailable, row.value) << row.text;
        }
    }
}

TEST_F(ResponseParseTest, binaryLogo) {
    ns2__GetCustomisationResponse valid;
    ASSERT_EQ(readAccount(&Account::recv_getCustomisation, valid,
                          "<ns2:getCustomisationResponse><ns2:menuColor>255</ns2:menuColor>"
                          "<ns2:logo>AAECAwQF</ns2:logo></ns2:getCustomisationResponse>"),
              SOAP_OK);
    ASSERT_NE(valid.logo, nullptr);
    // Eight base64 characters of six bits each make 48 bits, or 6 bytes. Index 5 is therefore the
    // last byte, and checking it shows that the text was decoded to its end.
    ASSERT_EQ(valid.logo->__size, 6);
    EXPECT_EQ(valid.logo->__ptr[5], 5);
    ASSERT_NE(valid.menuColor, nullptr);
    EXPECT_EQ(*valid.menuColor, 255);
    // Text that is not base64 loses the logo without failing the read.
    ns2__GetCustomisationResponse invalid;
    ASSERT_EQ(
        readAccount(
            &Account::recv_getCustomisation, invalid,
            "<ns2:getCustomisationResponse><ns2:logo>AAEC!!AAEC</ns2:logo></ns2:getCustomisationResponse>"),
        SOAP_OK);
    EXPECT_EQ(invalid.logo, nullptr);
}

TEST_F(ResponseParseTest, responsesThatFailToRead) {
    // The name is there for the failure message; the body and the status are the test itself.
    struct Row {
        const char* name;
        const char* body;
        int status;
    };
    // These rows mark where tolerance ends. Unknown children are normally skipped, but not when
    // marked as mustUnderstand or when they are envelope elements. A value fails when its declared
    // type or its text does not fit the member. A reply to another operation gives SOAP_NO_DATA.
    const Row rows[] = {
        {"unknown child that must be understood",
         "<ns3:getUserInfoResponse><ns3:extra SOAP-ENV:mustUnderstand=\"1\"/></ns3:getUserInfoResponse>",
         SOAP_MUSTUNDERSTAND},
        {"envelope element inside a message",
         "<ns3:getUserInfoResponse><SOAP-ENV:Body/></ns3:getUserInfoResponse>", SOAP_TAG_MISMATCH},
        {"text typed as string for a long",
         "<ns3:getUserInfoResponse><ns3:currentTime xsi:type=\"xsd:string\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">5</ns3:currentTime></ns3:getUserInfoResponse>",
         SOAP_TYPE},
        {"number that is not a number",
         "<ns3:getUserInfoResponse><ns3:currentTime>soon</ns3:currentTime></ns3:getUserInfoResponse>",
         SOAP_TYPE},
        // The generator's readers refuse an empty number where a tolerant reader would keep the default.
        {"empty number", "<ns3:getUserInfoResponse><ns3:currentTime/></ns3:getUserInfoResponse>", SOAP_EMPTY},
        {"another response element", "<ns3:getUsersResponse/>", SOAP_NO_DATA},
    };
    // All rows go through the same uploader, so this also relies on each receive starting clean
    // after the error of the row before.
    for (const Row& row : rows) {
        ns3__GetUserInfoResponse r;
        EXPECT_EQ(readUploader(&Uploader::recv_getUserInfo, r, row.body), row.status) << row.name;
    }
}

TEST_F(ResponseParseTest, wrongResponseElementCountsAsClientFault) {
    ns3__GetUserInfoResponse r;
    ASSERT_EQ(readUploader(&Uploader::recv_getUserInfo, r, "<ns3:getUsersResponse/>"), SOAP_NO_DATA);
    // The message holds no fault element, so this fault was made locally by the run time for the
    // failed read. Its code blames the client, and code that reports faults should not take it for
    // an answer from the server.
    ASSERT_NE(uploader.fault, nullptr);
    EXPECT_STREQ(uploader.fault->faultcode, "SOAP-ENV:Client");
}

// The run time takes a reply without a response element as an empty answer.
TEST_F(ResponseParseTest, emptyBodyReadsAsSuccessWithDefaults) {
    ns3__CreateMeasurementsResponse r;
    // The result looks the same as a proper response element without a fault: SOAP_OK and a null
    // pointer. The status alone does not prove that the service sent its response element.
    EXPECT_EQ(readUploader(&Uploader::recv_createMeasurements, r, ""), SOAP_OK);
    EXPECT_EQ(r.fault, nullptr);
}

TEST_F(ResponseParseTest, trailingUnknownBodyElementIsSkipped) {
    // The extra element follows the response inside the body. It is passed over with its children,
    // and the values read before it are kept.
    ns3__GetUserInfoResponse r;
    EXPECT_EQ(
        readUploader(&Uploader::recv_getUserInfo, r,
                     "<ns3:getUserInfoResponse><ns3:currentTime>5</ns3:currentTime></ns3:getUserInfoResponse>"
                     "<ns3:somethingElse><ns3:x/></ns3:somethingElse>"),
        SOAP_OK);
    EXPECT_EQ(r.currentTime, 5);
}

TEST_F(ResponseParseTest, httpFramedResponse) {
    // The other tests feed a bare envelope; here the same kind of message comes behind an HTTP
    // status line and headers. It goes through read because the header must stand before the
    // envelope, and the length is taken from the finished XML so that it matches exactly.
    const std::string xml = responseEnvelope("<ns2:isAccountValidResponse><ns2:status>VALID</ns2:status>"
                                             "</ns2:isAccountValidResponse>");
    ns2__IsAccountValidResponse r;
    ASSERT_EQ(read(account, &Account::recv_isAccountValid, r,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                       std::to_string(xml.size()) + "\r\n\r\n" + xml),
              SOAP_OK);
    EXPECT_EQ(r.status, "VALID");
}

TEST_F(ResponseParseTest, otherPrefixesBoundToTheSameNamespaces) {
    // Elements are recognised by the namespace address and not by the prefix, so S and u work as
    // well as the usual prefixes. The envelope is written out in full because the shared one would
    // bring its own prefixes.
    ns3__GetUserInfoResponse r;
    ASSERT_EQ(read(uploader, &Uploader::recv_getUserInfo, r,
                   "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
                   "<u:getUserInfoResponse "
                   "xmlns:u=\"http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws\">"
                   "<u:currentTime>8</u:currentTime></u:getUserInfoResponse></S:Body></S:Envelope>"),
              SOAP_OK);
    EXPECT_EQ(r.currentTime, 8);
}

// A SOAP fault replaces the response element and shows as an error status. This is the second way
// a service can report failure, next to the fault member of a response that reads as SOAP_OK.
TEST_F(ResponseParseTest, soapFaultsByCodeWithTheirDetail) {
    struct Row {
        const char* code;
        int status;
    };
    // The four standard codes have a status each. A code in another namespace falls back to the
    // general SOAP_FAULT, so code that handles faults cannot rely on the server and client
    // statuses alone.
    const Row rows[] = {{"SOAP-ENV:Server", SOAP_SVR_FAULT},
                        {"SOAP-ENV:Client", SOAP_CLI_FAULT},
                        {"SOAP-ENV:MustUnderstand", SOAP_MUSTUNDERSTAND},
                        {"SOAP-ENV:VersionMismatch", SOAP_VERSIONMISMATCH},
                        {"ns3:Other", SOAP_FAULT}};
    for (const Row& row : rows) {
        ns3__CreateMeasurementsResponse r;
        const std::string body =
            std::string("<SOAP-ENV:Fault><faultcode>") + row.code +
            "</faultcode><faultstring>Upload refused</faultstring><detail>"
            "<ns1:Fault><ns1:className>Quota</ns1:className><ns1:message>full</ns1:message>"
            "</ns1:Fault></detail></SOAP-ENV:Fault>";
        ASSERT_EQ(readUploader(&Uploader::recv_createMeasurements, r, body), row.status) << row.code;
        // The response stays untouched, since the fault belongs to the message and not to the
        // response. Its text and detail have to be fetched from the proxy.
        EXPECT_EQ(r.fault, nullptr);
        ASSERT_NE(uploader.soap_fault_string(), nullptr);
        EXPECT_STREQ(uploader.soap_fault_string(), "Upload refused");
        ASSERT_NE(uploader.fault, nullptr);
        ASSERT_NE(uploader.fault->detail, nullptr);
        ASSERT_EQ(uploader.fault->detail->__type, SOAP_TYPE_ns1__Fault) << row.code;
        // The detail names the fault type it recognised but keeps the element as text: the
        // generated element reader is handed the detail's own tag and so does not build the object.
        EXPECT_EQ(uploader.fault->detail->fault, nullptr);
        // Since the detail object is not built, the class name can only be found by searching the
        // text. The check looks for the whole element, tags included.
        ASSERT_NE(uploader.soap_fault_detail(), nullptr);
        EXPECT_NE(std::string(uploader.soap_fault_detail()).find("<ns1:className>Quota</ns1:className>"),
                  std::string::npos);
    }
}

// The run time maps the fault code to a status by its text before translating the prefix, so a
// server fault written with another envelope prefix counts as a plain fault.
TEST_F(ResponseParseTest, soapFaultCodeWithAnotherEnvelopePrefix) {
    ns3__GetUserInfoResponse r;
    EXPECT_EQ(
        read(
            uploader, &Uploader::recv_getUserInfo, r,
            "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><S:Fault>"
            "<faultcode>S:Server</faultcode><faultstring>down</faultstring></S:Fault></S:Body></S:Envelope>"),
        SOAP_FAULT);
    // The stored code has been translated to the usual prefix although the status was the general
    // one. To recognise a server fault in such a message, the code text has to be compared as well
    // as the status.
    EXPECT_STREQ(uploader.fault->faultcode, "SOAP-ENV:Server");
}

TEST_F(ResponseParseTest, soapFaultWithTextDetail) {
    // The detail holds an element of no known type. It is still available as text, so a reason in
    // free form is not lost.
    ns2__CheckVersionResponse r;
    ASSERT_EQ(
        readAccount(&Account::recv_checkVersion, r,
                    "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Bad</faultstring>"
                    "<detail><reason>expired</reason></detail></SOAP-ENV:Fault>"),
        SOAP_CLI_FAULT);
    ASSERT_NE(account.soap_fault_detail(), nullptr);
    EXPECT_NE(std::string(account.soap_fault_detail()).find("expired"), std::string::npos);
}

// A null response pointer makes the receive half return at once with SOAP_OK. The input is not
// even XML, so the read would fail if any of it were parsed. The request tests depend on this when
// they pass a null response.
TEST_F(ResponseParseTest, nullResponsePointerReadsNothing) {
    ResponseFeed feed(&uploader, "not xml at all");
    EXPECT_EQ(uploader.recv_getUserInfo(nullptr), SOAP_OK);
}

} // namespace
