// Requests of every operation the program calls, written through the proxies' short forms and
// compared with hand-written envelopes as XML.
#include "MessageCapture.h"
#include "XmlCanon.h"
#include "soapAccountServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingProxy.h"
#include "wsseapi-lite.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace soaptest;

namespace {

// The same flags serve as input and output mode of both proxies. SOAP_IO_KEEPALIVE makes the
// requests ask for a kept connection, which the framing test looks for in the HTTP header.
// SOAP_C_UTFSTRING makes strings hold UTF-8, so the bytes of a non-ASCII name go out as they
// stand.
constexpr soap_mode kClientMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;
constexpr const char* kUser = "anna@example.com";
// The name carries three characters with a meaning in XML, so every expected token header also
// checks escaping.
constexpr const char* kPassword = "pa<ss>&word";
// The password is the one above with its special characters already escaped by hand, because this
// text is part of an XML envelope. The name and password here repeat the two constants, so a
// change to one must be made in both places.
const std::string kTokenHeader = usernameTokenHeader("anna@example.com", "pa&lt;ss&gt;&amp;word");

// Both proxies with the user-name token, writing into captures; owns the values that request
// members point to.
struct Client {
    // The proxies stand before the captures because each capture is built from a pointer to its
    // proxy. Members are constructed in this order and destroyed in reverse, so a proxy exists for
    // the whole life of its capture.
    AccountServiceBindingProxy account{kClientMode, kClientMode};
    ExternalUploader63ServiceBindingProxy uploader{kClientMode, kClientMode};
    RequestCapture accountOut{&account};
    RequestCapture uploaderOut{&uploader};
    // A shared_ptr<void> remembers how to delete the type it was made from, so numbers, strings,
    // vectors and request objects can share this one list.
    std::vector<std::shared_ptr<void>> kept;

    // Each proxy has its own SOAP header, so the token is added to both. A row may then send
    // through either one and be compared with the same kTokenHeader.
    Client() {
        soap_wsse_add_UsernameTokenText(&account, "Id", kUser, kPassword);
        soap_wsse_add_UsernameTokenText(&uploader, "Id", kUser, kPassword);
    }

    // Gives a raw pointer that stays valid until the Client is destroyed, as optional request
    // members are pointers and null means absent. T follows the argument, so own(-120) gives an
    // int pointer, while a 64-bit member needs LONG64{42} and a string needs own<std::string>.
    template <typename T> T* own(T value = T()) {
        auto p = std::make_shared<T>(std::move(value));
        // The list holds pointers to the values and not the values themselves, so when it grows
        // the addresses handed out earlier stay valid.
        kept.push_back(p);
        return p.get();
    }
};

// One row of the table: an operation to send and the XML it must produce. The name also ends up in
// the test name, so it has to be unique and made of letters, digits and underscores.
struct RequestCase {
    const char* name;
    std::function<int(Client&)> send; // sends with a null response pointer: nothing is read
    const char* body;                 // the expected content of SOAP-ENV:Body
    // Tells the test which capture to read. Rows for the account service must set it, or the
    // comparison would look at the uploader's capture, where nothing was sent.
    bool account = false;
};

// GoogleTest prints a parameter through this operator when a row fails, so the report shows the
// row's name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RequestCase& c) {
    return os << c.name;
}

// Sets the start time alone. The rriData string is a plain member and not a pointer, so it is
// still written, as an empty element, in the rows that use this.
ns3__Measurement* minimalMeasurement(Client& c, LONG64 start) {
    auto* m = c.own<ns3__Measurement>();
    m->startTimeTz = start;
    return m;
}

// Two rules run through the expected bodies. A member held by pointer is left out when null, while
// a plain member is written even at its default. The children come in the fixed order of the type,
// whatever order the row assigns them in. Rows often come in pairs, one with values and one with
// nulls or empty lists, to fix both sides of these rules.
const RequestCase kCases[] = {
    {"checkVersion",
     [](Client& c) {
         // The request can be a local because the call has written the whole message by the time
         // it returns, and the null response pointer means that no answer is waited for.
         ns2__CheckVersionRequest r;
         r.clientProduct = "Zeredira Uploader";
         r.clientVersion = "3.1.2.0";
         return c.account.checkVersion(&r, nullptr);
     },
     "<ns2:checkVersion><ns2:clientProduct>Zeredira Uploader</ns2:clientProduct>"
     "<ns2:clientVersion>3.1.2.0</ns2:clientVersion></ns2:checkVersion>",
     true},
    {"getTimeZoneNamesWithOffset",
     [](Client& c) {
         ns2__GetTimeZoneNamesRequest r;
         // The member is a pointer, so setting it makes the element appear. The next row leaves it
         // null and gets an element without children.
         r.timeZoneOffset = c.own(-120);
         return c.account.getTimeZoneNames(&r, nullptr);
     },
     "<ns2:getTimeZoneNames><ns2:timeZoneOffset>-120</ns2:timeZoneOffset></ns2:getTimeZoneNames>", true},
    {"getTimeZoneNamesWithoutOffset",
     [](Client& c) {
         ns2__GetTimeZoneNamesRequest r;
         return c.account.getTimeZoneNames(&r, nullptr);
     },
     "<ns2:getTimeZoneNames/>", true},
    {"isAccountValid",
     [](Client& c) {
         ns2__IsAccountValidRequest r;
         return c.account.isAccountValid(&r, nullptr);
     },
     "<ns2:isAccountValid/>", true},
    {"resendPassword",
     [](Client& c) {
         ns2__ResendPasswordRequest r;
         r.username = "anna@example.com";
         return c.account.resendPassword(&r, nullptr);
     },
     "<ns2:resendPassword><ns2:username>anna@example.com</ns2:username></ns2:resendPassword>", true},
    {"createMeasurementsMinimal",
     [](Client& c) {
         ns3__CreateMeasurementsRequest r;
         r.userId = c.own(LONG64{42});
         // The start time is larger than a 32-bit integer can hold, so the expected text would
         // differ if the value were narrowed on its way out.
         r.measurement.push_back(minimalMeasurement(c, 1700000000000));
         return c.uploader.createMeasurements(&r, nullptr);
     },
     "<ns3:createMeasurements><ns3:userId>42</ns3:userId><ns3:measurement>"
     "<ns3:startTimeTz>1700000000000</ns3:startTimeTz><ns3:rriData/></ns3:measurement></"
     "ns3:createMeasurements>"},
    {"createMeasurementsFull",
     [](Client& c) {
         ns3__CreateMeasurementsRequest r;
         r.userId = c.own(LONG64{42});
         r.assessmentId = c.own(LONG64{7});
         auto* m = minimalMeasurement(c, 1700000000000);
         m->deviceName = c.own<std::string>("HW2-0042");
         m->deviceMajorVersion = c.own(2);
         m->deviceMinorVersion = c.own(15);
         m->rriData = "eJzj";
         // The series list is itself held by pointer, so it has to be created before it can be
         // sized and filled.
         m->series = c.own<std::vector<_ns3__Measurement_series>>();
         // The second entry gets only a type. Its sampling and range are null pointers and vanish,
         // while its own series string is a plain member and is written as an empty element.
         m->series->resize(2);
         (*m->series)[0].type = "AccelerationX16bit";
         (*m->series)[0].sampling = c.own(0.5);
         (*m->series)[0].series = "eJwL";
         (*m->series)[0].range = c.own(8);
         (*m->series)[1].type = "AccelerationY16bit";
         // The null entry in the middle is skipped without an error or an empty element, so three
         // entries give two measurement elements. The last one also shows that a negative start
         // time keeps its sign.
         r.measurement = {m, nullptr, minimalMeasurement(c, -1000)};
         return c.uploader.createMeasurements(&r, nullptr);
     },
     "<ns3:createMeasurements><ns3:userId>42</ns3:userId><ns3:assessmentId>7</ns3:assessmentId>"
     "<ns3:measurement><ns3:startTimeTz>1700000000000</ns3:startTimeTz><ns3:deviceName>HW2-0042</"
     "ns3:deviceName>"
     "<ns3:deviceMajorVersion>2</ns3:deviceMajorVersion><ns3:deviceMinorVersion>15</ns3:deviceMinorVersion>"
     "<ns3:rriData>eJzj</ns3:rriData>"
     "<ns3:series><ns3:type>AccelerationX16bit</ns3:type><ns3:sampling>0.5</ns3:sampling>"
     "<ns3:series>eJwL</ns3:series><ns3:range>8</ns3:range></ns3:series>"
     "<ns3:series><ns3:type>AccelerationY16bit</ns3:type><ns3:series/></ns3:series></ns3:measurement>"
     "<ns3:measurement><ns3:startTimeTz>-1000</ns3:startTimeTz><ns3:rriData/></ns3:measurement>"
     "</ns3:createMeasurements>"},
    {"createMeasurementsEmptySeriesList",
     [](Client& c) {
         ns3__CreateMeasurementsRequest r;
         auto* m = minimalMeasurement(c, 0);
         // The list exists but has no entries. It is written just like a null list, with no series
         // element, so a receiver cannot tell the two apart. The start time of 0 is still written,
         // since it is a plain member.
         m->series = c.own<std::vector<_ns3__Measurement_series>>();
         r.measurement.push_back(m);
         return c.uploader.createMeasurements(&r, nullptr);
     },
     "<ns3:createMeasurements><ns3:measurement><ns3:startTimeTz>0</ns3:startTimeTz><ns3:rriData/>"
     "</ns3:measurement></ns3:createMeasurements>"},
    {"getAssessment",
     [](Client& c) {
         ns3__GetAssessmentRequest r;
         // This is the largest signed 64-bit value, which must come out digit for digit.
         r.assessmentId = 9223372036854775807;
         return c.uploader.getAssessment(&r, nullptr);
     },
     "<ns3:getAssessment><ns3:assessmentId>9223372036854775807</ns3:assessmentId></ns3:getAssessment>"},
    {"getAssessments",
     [](Client& c) {
         ns3__GetAssessmentsRequest r;
         r.userId = c.own(LONG64{5});
         // A list has no wrapping element: each item becomes a status element of its own, in the
         // order of the vector.
         r.status = {"None", "Some"};
         return c.uploader.getAssessments(&r, nullptr);
     },
     "<ns3:getAssessments><ns3:userId>5</ns3:userId><ns3:status>None</ns3:status><ns3:status>Some</"
     "ns3:status>"
     "</ns3:getAssessments>"},
    {"getGroupAssessments",
     [](Client& c) {
         ns3__GetGroupAssessmentsRequest r;
         r.groupAssessmentId = c.own(LONG64{3});
         // A pointer to false differs from a null pointer: the first writes the text false, the
         // second would leave the element out.
         r.includeComplete = c.own(false);
         return c.uploader.getGroupAssessments(&r, nullptr);
     },
     "<ns3:getGroupAssessments><ns3:groupAssessmentId>3</ns3:groupAssessmentId>"
     "<ns3:includeComplete>false</ns3:includeComplete></ns3:getGroupAssessments>"},
    {"getMeasurementHeaders",
     [](Client& c) {
         ns3__GetMeasurementHeadersRequest r;
         r.userId = c.own(LONG64{5});
         r.assessmentId = c.own(LONG64{6});
         return c.uploader.getMeasurementHeaders(&r, nullptr);
     },
     "<ns3:getMeasurementHeaders><ns3:userId>5</ns3:userId><ns3:assessmentId>6</ns3:assessmentId>"
     "</ns3:getMeasurementHeaders>"},
    {"getReservees",
     [](Client& c) {
         ns3__GetReserveesRequest r;
         r.deviceName = {"HW2-1", "HW2-2"};
         return c.uploader.getReservees(&r, nullptr);
     },
     "<ns3:getReservees><ns3:deviceName>HW2-1</ns3:deviceName><ns3:deviceName>HW2-2</ns3:deviceName>"
     "</ns3:getReservees>"},
    {"getReserveesEmptyList",
     [](Client& c) {
         // With no device names the request element is still sent, only without children.
         ns3__GetReserveesRequest r;
         return c.uploader.getReservees(&r, nullptr);
     },
     "<ns3:getReservees/>"},
    {"getUserInfo",
     [](Client& c) {
         ns3__GetUserInfoRequest r;
         return c.uploader.getUserInfo(&r, nullptr);
     },
     "<ns3:getUserInfo/>"},
    {"getUsers",
     [](Client& c) {
         ns3__GetUsersRequest r;
         // The name is given as UTF-8 bytes, and the expected body holds the same bytes. The hex
         // escape ends before the letter i because i is not a hex digit; a following letter from a
         // to f would be taken into the escape.
         r.firstName = c.own<std::string>("\xc3\x84ij\xc3\xa4");
         // In the expected text the ampersand and angle brackets are escaped, while the apostrophe
         // and the double quotes stand as they are, which XML allows in element content.
         r.lastName = c.own<std::string>("O'Brien & <Co> \"x\"");
         r.onlyPro = c.own(true);
         r.noCustomerAdmin = c.own(false);
         r.birthDate = c.own(LONG64{-86400000});
         return c.uploader.getUsers(&r, nullptr);
     },
     "<ns3:getUsers><ns3:firstName>\xc3\x84ij\xc3\xa4</ns3:firstName>"
     "<ns3:lastName>O'Brien &amp; &lt;Co&gt; \"x\"</ns3:lastName><ns3:onlyPro>true</ns3:onlyPro>"
     "<ns3:noCustomerAdmin>false</ns3:noCustomerAdmin><ns3:birthDate>-86400000</ns3:birthDate></"
     "ns3:getUsers>"},
    {"setAssessmentDeviceWithEmptyName",
     [](Client& c) {
         // The device name is never set. As a plain string it is sent as an empty element and not
         // left out, so the request still names the assessment and carries an empty deviceName.
         ns3__SetAssessmentDeviceRequest r;
         r.assessmentId = 11;
         return c.uploader.setAssessmentDevice(&r, nullptr);
     },
     "<ns3:setAssessmentDevice><ns3:assessmentId>11</ns3:assessmentId><ns3:deviceName/>"
     "</ns3:setAssessmentDevice>"},
    {"setAssessmentMeasurements",
     [](Client& c) {
         ns3__SetAssessmentMeasurementsRequest r;
         r.assessmentId = 11;
         // The items keep their order, and both the largest 64-bit value and a negative one pass
         // through unchanged.
         r.measurementId = {1, 9223372036854775807, -1};
         return c.uploader.setAssessmentMeasurements(&r, nullptr);
     },
     "<ns3:setAssessmentMeasurements><ns3:assessmentId>11</ns3:assessmentId>"
     "<ns3:measurementId>1</ns3:measurementId><ns3:measurementId>9223372036854775807</ns3:measurementId>"
     "<ns3:measurementId>-1</ns3:measurementId></ns3:setAssessmentMeasurements>"},
    {"setAssessmentMeasurementsEmptyList",
     [](Client& c) {
         ns3__SetAssessmentMeasurementsRequest r;
         r.assessmentId = 11;
         return c.uploader.setAssessmentMeasurements(&r, nullptr);
     },
     "<ns3:setAssessmentMeasurements><ns3:assessmentId>11</ns3:assessmentId></"
     "ns3:setAssessmentMeasurements>"},
    {"setPersonalInfoNullPerson",
     [](Client& c) {
         // The person is a pointer but is a required member, so null is written as an empty person
         // element. This differs from a null entry in a list, which is skipped.
         ns3__SetPersonalInfoRequest r;
         r.userId = c.own(LONG64{12});
         return c.uploader.setPersonalInfo(&r, nullptr);
     },
     "<ns3:setPersonalInfo><ns3:person/><ns3:userId>12</ns3:userId></ns3:setPersonalInfo>"},
    {"setPersonalInfoPersonWithoutValues",
     [](Client& c) {
         ns3__SetPersonalInfoRequest r;
         // A person whose members are all null is written as the same empty element as a null
         // person in the row above, so the two cannot be told apart in the message.
         r.person = c.own<ns3__Person>();
         return c.uploader.setPersonalInfo(&r, nullptr);
     },
     "<ns3:setPersonalInfo><ns3:person/></ns3:setPersonalInfo>"},
    {"setPersonalInfoFull",
     [](Client& c) {
         ns3__SetPersonalInfoRequest r;
         auto* p = c.own<ns3__Person>();
         // The pointer decides whether the element is written, not the value, so a birth date of 0
         // is sent as 0.
         p->birthDate = c.own(LONG64{0});
         p->isMale = c.own(true);
         // Values such as 180.5 and 72.25 are exact in binary and so print in short form even with
         // seventeen digits. A value like 0.1 would need its long form in the expected text.
         p->height = c.own(180.5);
         p->weight = c.own(72.25);
         p->activityClass = c.own(4);
         // A whole number held in a double is written without a decimal point, here as 190.
         p->maxHR = c.own(190.0);
         p->minHR = c.own(45.0);
         p->maxVO2 = c.own(48.5);
         // An empty string behind a pointer gives an empty notes element, while a null pointer
         // would give none.
         p->notes = c.own<std::string>();
         p->medication = c.own<std::string>("none");
         r.person = p;
         r.userId = c.own(LONG64{12});
         return c.uploader.setPersonalInfo(&r, nullptr);
     },
     "<ns3:setPersonalInfo><ns3:person><ns3:birthDate>0</ns3:birthDate><ns3:isMale>true</ns3:isMale>"
     "<ns3:height>180.5</ns3:height><ns3:weight>72.25</ns3:weight><ns3:activityClass>4</ns3:activityClass>"
     "<ns3:maxHR>190</ns3:maxHR><ns3:minHR>45</ns3:minHR><ns3:maxVO2>48.5</ns3:maxVO2><ns3:notes/>"
     "<ns3:medication>none</ns3:medication></ns3:person><ns3:userId>12</ns3:userId></ns3:setPersonalInfo>"},
    {"setSomeDeviceStatistics",
     [](Client& c) {
         ns3__SetSomeDeviceStatisticsRequest r;
         // The devices are held by value, so resizing creates the entry in place and its members
         // can be set directly.
         r.device.resize(1);
         r.device[0].name = "HW2-0042";
         r.device[0].measurementCount = 17;
         r.device[0].totalDuration = 3600;
         return c.uploader.setSomeDeviceStatistics(&r, nullptr);
     },
     "<ns3:setSomeDeviceStatistics><ns3:device><ns3:name>HW2-0042</ns3:name>"
     "<ns3:measurementCount>17</ns3:measurementCount><ns3:totalDuration>3600</ns3:totalDuration></ns3:device>"
     "</ns3:setSomeDeviceStatistics>"},
    {"setUserInfoNullAccount",
     [](Client& c) {
         ns3__SetUserInfoRequest r;
         // Only the user name is set. The required userAccount is null and still appears, as an
         // empty element after the name.
         r.username = c.own<std::string>("newname");
         return c.uploader.setUserInfo(&r, nullptr);
     },
     "<ns3:setUserInfo><ns3:username>newname</ns3:username><ns3:userAccount/></ns3:setUserInfo>"},
    {"setUserInfoFull",
     [](Client& c) {
         ns3__SetUserInfoRequest r;
         r.newPassword = c.own<std::string>("p&ss");
         auto* a = c.own<ns3__UserAccount>();
         a->firstName = c.own<std::string>("Anna");
         a->allowAdvertising = c.own(false);
         // The user id, language, time zone name and manualPersonId are plain members and would be
         // written even if unset. The account's other optional members stay null here and are
         // missing from the expected text.
         a->userId = 77;
         a->language = "fi";
         a->timeZoneName = "Europe/Helsinki";
         a->manualPersonId = true;
         a->role = {"PRO", "USER"};
         r.userAccount = a;
         return c.uploader.setUserInfo(&r, nullptr);
     },
     "<ns3:setUserInfo><ns3:newPassword>p&amp;ss</ns3:newPassword><ns3:userAccount>"
     "<ns3:firstName>Anna</ns3:firstName><ns3:allowAdvertising>false</ns3:allowAdvertising>"
     "<ns3:userId>77</ns3:userId><ns3:language>fi</ns3:language><ns3:timeZoneName>Europe/Helsinki</"
     "ns3:timeZoneName>"
     "<ns3:manualPersonId>true</ns3:manualPersonId><ns3:role>PRO</ns3:role><ns3:role>USER</ns3:role>"
     "</ns3:userAccount></ns3:setUserInfo>"},
    {"updateJournalMarkers",
     [](Client& c) {
         ns3__UpdateJournalMarkersRequest r;
         r.userId = 5;
         auto* first = c.own<ns3__JournalMarker>();
         first->timeTz = 1000;
         first->type = "Other";
         first->description = c.own<std::string>("run");
         first->endTimeTz = 2000;
         // The second marker sets neither time, and both are written as 0 because they are plain
         // members. The first marker leaves its id null, so that element is missing there.
         auto* second = c.own<ns3__JournalMarker>();
         second->markerId = c.own(LONG64{3});
         second->type = "Sleep";
         second->quality = c.own<std::string>("good");
         auto* note = c.own<ns3__JournalNote>();
         note->date = 86400000;
         note->alcoholUnits = c.own(2);
         note->text = c.own<std::string>("x");
         // All markers are written before the notes, each list in its own order.
         r.marker = {first, second};
         r.note = {note};
         return c.uploader.updateJournalMarkers(&r, nullptr);
     },
     "<ns3:updateJournalMarkers><ns3:userId>5</ns3:userId>"
     "<ns3:marker><ns3:timeTz>1000</ns3:timeTz><ns3:type>Other</ns3:type><ns3:description>run</"
     "ns3:description>"
     "<ns3:endTimeTz>2000</ns3:endTimeTz></ns3:marker>"
     "<ns3:marker><ns3:markerId>3</ns3:markerId><ns3:timeTz>0</ns3:timeTz><ns3:type>Sleep</ns3:type>"
     "<ns3:endTimeTz>0</ns3:endTimeTz><ns3:quality>good</ns3:quality></ns3:marker>"
     "<ns3:note><ns3:date>86400000</ns3:date><ns3:alcoholUnits>2</ns3:alcoholUnits><ns3:text>x</ns3:text>"
     "</ns3:note></ns3:updateJournalMarkers>"},
    {"updateJournalMarkersEmptyLists",
     [](Client& c) {
         ns3__UpdateJournalMarkersRequest r;
         r.userId = 5;
         return c.uploader.updateJournalMarkers(&r, nullptr);
     },
     "<ns3:updateJournalMarkers><ns3:userId>5</ns3:userId></ns3:updateJournalMarkers>"},
    {"updateUserMinimal",
     [](Client& c) {
         ns3__UpdateUserRequest r;
         // A user with nothing set still sends its id as 0 and manualPersonId as false. The other
         // members are pointers or lists and disappear.
         r.users.push_back(c.own<ns3__User>());
         return c.uploader.updateUser(&r, nullptr);
     },
     "<ns3:updateUser><ns3:users><ns3:userId>0</ns3:userId><ns3:manualPersonId>false</ns3:manualPersonId>"
     "</ns3:users></ns3:updateUser>"},
    {"updateUserFull",
     [](Client& c) {
         ns3__UpdateUserRequest r;
         auto* u = c.own<ns3__User>();
         u->userId = 0;
         u->username = c.own<std::string>("anna");
         u->personName = c.own<std::string>("A-17");
         u->manualPersonId = true;
         u->email = c.own<std::string>("anna@example.com");
         u->firstName = c.own<std::string>("Anna");
         u->lastName = c.own<std::string>("Berg");
         u->address1 = c.own<std::string>("Street 1");
         // The second address line is present but empty and gives an empty element, unlike the
         // members left null in the minimal row.
         u->address2 = c.own<std::string>("");
         u->town = c.own<std::string>("Turku");
         u->postCode = c.own<std::string>("20100");
         u->country = c.own<std::string>("FI");
         u->employer = c.own<std::string>("Lab");
         u->phoneCountryCode = c.own<std::string>("+358");
         u->phone = c.own<std::string>("401234567");
         u->landlinePhone = c.own<std::string>("21234567");
         u->personnelGroupId = c.own(LONG64{8});
         u->expirationDate = c.own(LONG64{1893456000000});
         u->role = {"USER"};
         r.users.push_back(u);
         return c.uploader.updateUser(&r, nullptr);
     },
     "<ns3:updateUser><ns3:users><ns3:userId>0</ns3:userId><ns3:username>anna</ns3:username>"
     "<ns3:personName>A-17</ns3:personName><ns3:manualPersonId>true</ns3:manualPersonId>"
     "<ns3:email>anna@example.com</ns3:email><ns3:firstName>Anna</ns3:firstName><ns3:lastName>Berg</"
     "ns3:lastName>"
     "<ns3:address1>Street 1</ns3:address1><ns3:address2/><ns3:town>Turku</ns3:town>"
     "<ns3:postCode>20100</ns3:postCode><ns3:country>FI</ns3:country><ns3:employer>Lab</ns3:employer>"
     "<ns3:phoneCountryCode>+358</ns3:phoneCountryCode><ns3:phone>401234567</ns3:phone>"
     "<ns3:landlinePhone>21234567</ns3:landlinePhone><ns3:personnelGroupId>8</ns3:personnelGroupId>"
     "<ns3:expirationDate>1893456000000</ns3:expirationDate><ns3:role>USER</ns3:role></ns3:users>"
     "</ns3:updateUser>"},
};

class RequestGoldenTest : public ::testing::TestWithParam<RequestCase> {};

// A row is sent through a fresh Client, so no header, endpoint or captured text carries over from
// another row. If the send fails the test stops there, as a half-written message would only add a
// confusing difference.
TEST_P(RequestGoldenTest, writesTheExpectedEnvelope) {
    const RequestCase& c = GetParam();
    Client client;
    ASSERT_EQ(c.send(client), SOAP_OK);
    const RequestCapture& out = c.account ? client.accountOut : client.uploaderOut;
    // Both sides are brought to canonical form first, so the comparison is about the XML and not
    // about how the text happens to be laid out.
    EXPECT_EQ(canonicalXml(out.body()), canonicalXml(requestEnvelope(kTokenHeader, c.body)));
}

// Uses the row's name as the test name in place of a running number, so a single operation can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(EveryCalledOperation, RequestGoldenTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks at the raw HTTP header of a single request, which the table rows do not check.
TEST(RequestFraming, httpPostToTheDefaultEndpointWithEmptyActionAndCountedLength) {
    Client client;
    ns3__GetUserInfoRequest r;
    ASSERT_EQ(client.uploader.getUserInfo(&r, nullptr), SOAP_OK);
    const std::string header = client.uploaderOut.httpHeader();
    const std::string body = client.uploaderOut.body();
    // The text before the first line break is the request line, compared as a whole. The later
    // searches begin with a line break, so that they match a header at the start of its line and
    // not in the middle of another.
    EXPECT_EQ(header.substr(0, header.find("\r\n")), "POST /Tollmere/External/Uploader63 HTTP/1.1");
    EXPECT_NE(header.find("\r\nHost: zeredira.havelmoor.example\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nContent-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nSOAPAction: \"\""), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << header;
    // The expected length is taken from the captured body, so the header must count exactly the
    // bytes that follow it.
    EXPECT_NE(header.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos)
        << header;
    // The short form has no endpoint argument; the call itself leaves the default address in the
    // proxy.
    EXPECT_STREQ(client.uploader.soap_endpoint,
                 "http://zeredira.havelmoor.example/Tollmere/External/Uploader63");
}

TEST(RequestFraming, accountServiceDefaultEndpoint) {
    Client client;
    ns2__IsAccountValidRequest r;
    ASSERT_EQ(client.account.isAccountValid(&r, nullptr), SOAP_OK);
    const std::string header = client.accountOut.httpHeader();
    EXPECT_EQ(header.substr(0, header.find("\r\n")), "POST /Tollmere/AccountService HTTP/1.1");
}

// An endpoint given once replaces the default in the proxy, and a later call in the short form
// goes to the same place.
TEST(RequestFraming, givenEndpointIsKeptForLaterCalls) {
    Client client;
    ns3__GetUserInfoRequest r;
    ASSERT_EQ(client.uploader.getUserInfo("https://127.0.0.1:8443/Tollmere/External/Uploader63", nullptr, &r,
                                          nullptr),
              SOAP_OK);
    // Without this the text of the first request would still be in the capture, and its Host line
    // would satisfy the check below even if the second call had gone elsewhere.
    client.uploaderOut.clear();
    ASSERT_EQ(client.uploader.getUserInfo(&r, nullptr), SOAP_OK);
    EXPECT_NE(client.uploaderOut.httpHeader().find("\r\nHost: 127.0.0.1:8443\r\n"), std::string::npos);
}

TEST(RequestFraming, doublesAreWrittenWithSeventeenSignificantDigits) {
    Client client;
    ns3__SetPersonalInfoRequest r;
    ns3__Person person;
    // The double nearest to 0.04 is slightly off, and seventeen significant digits show it as
    // 0.040000000000000001. That is enough digits to read back the very same double. The locals
    // outlive the call, so their addresses can be used directly.
    double weight = 0.04;
    person.weight = &weight;
    r.person = &person;
    ASSERT_EQ(client.uploader.setPersonalInfo(&r, nullptr), SOAP_OK);
    EXPECT_NE(client.uploaderOut.body().find("<ns3:weight>0.040000000000000001</ns3:weight>"),
              std::string::npos);
}

// A null request is not an error: the call returns SOAP_OK and sends an envelope with the token
// header and nothing in the body, not even the operation's element.
TEST(RequestFraming, nullRequestWritesAnEmptyBody) {
    Client client;
    ASSERT_EQ(client.uploader.getUsers(nullptr, nullptr), SOAP_OK);
    EXPECT_EQ(canonicalXml(client.uploaderOut.body()), canonicalXml(requestEnvelope(kTokenHeader, "")));
}

TEST(RequestFraming, withoutTokenNoHeaderIsWritten) {
    Client client;
    // Drops the header with the token that the Client constructor added, so the expected envelope
    // is built without one.
    client.uploader.soap_noheader();
    ns3__GetUserInfoRequest r;
    ASSERT_EQ(client.uploader.getUserInfo(&r, nullptr), SOAP_OK);
    EXPECT_EQ(canonicalXml(client.uploaderOut.body()),
              canonicalXml(requestEnvelope("", "<ns3:getUserInfo/>")));
}

TEST(RequestFraming, emptyCredentialsGiveEmptyTokenElements) {
    Client client;
    // The proxy already has a token from the Client constructor. The expected envelope holds a
    // single one with empty elements, so adding a token again must replace the earlier name and
    // password.
    soap_wsse_add_UsernameTokenText(&client.uploader, "Id", "", "");
    ns3__GetUserInfoRequest r;
    ASSERT_EQ(client.uploader.getUserInfo(&r, nullptr), SOAP_OK);
    EXPECT_EQ(canonicalXml(client.uploaderOut.body()),
              canonicalXml(requestEnvelope(usernameTokenHeader("", ""), "<ns3:getUserInfo/>")));
}

} // namespace
