// The uploader service's operations of the facade for users, assessments and reservations.
#include "webservice/Conversions.h"
#include "webservice/OutboundMessages.h"
#include "webservice/RecordMapping.h"
#include "webservice/WSApiInternals.h"

#include <memory>

using Uploader = ExternalUploader63ServiceBindingProxy;

namespace {

// A text for an optional request member that is sent only when present and not empty.
std::unique_ptr<std::string> nonEmptyText(const QString* text) {
    // Null and empty both give null, which leaves the member out of the request, so an empty
    // search field does not become a filter on an empty text.
    if (!text || text->isEmpty())
        return nullptr;
    return std::make_unique<std::string>(unicodeStringToUtf8(*text));
}

// Unlike nonEmptyText, an empty text counts as present and is sent as such; null alone leaves the
// member out.
std::unique_ptr<std::string> presentText(const QString* text) {
    return text ? std::make_unique<std::string>(unicodeStringToUtf8(*text)) : nullptr;
}

// Adds to the caller's list without clearing it, and the caller owns the raw pointers it finds
// there. A null items pointer, an optional response member that did not come, adds nothing.
template <class Record, class Item, class Map>
void appendRecords(const std::vector<Item>* items, std::vector<Record*>* records, Map map) {
    if (!items)
        return;
    for (const Item& item : *items) {
        // The unique_ptr keeps the record until the list holds it: release() comes after
        // push_back, so a throw from the mapping or from a growing vector frees this record, and
        // those already appended stay in the list.
        auto record = std::make_unique<Record>();
        map(item, *record);
        records->push_back(record.get());
        record.release();
    }
}

} // namespace

// The handler copies what it needs out of the response, because the optional parts are pointers
// into the context's memory, which is freed when the call scope ends. Without a userAccount in the
// response, *account stays as it was while the server time and zone offset are still written.
bool WSApi::getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset) {
    ns3__GetUserInfoRequest request;
    ns3__GetUserInfoResponse response;
    return exchange("getUserInfo", &Uploader::send_getUserInfo, request, response, "ns3:getUserInfoResponse",
                    Timeouts::Call, [&] {
                        if (response.userAccount) {
                            // Filling a fresh record first keeps old field values of the caller's
                            // account from mixing with the new ones, and leaves it whole should
                            // the mapping throw.
                            UserAccount read;
                            userAccountFromSoap(*response.userAccount, read);
                            *account = std::move(read);
                        }
                        *serverTime = utcToLocalDateTime(epochMsToDateTime(response.currentTime));
                        *timeZoneOffset = response.timeZoneOffset;
                    });
}

// A null newUserName or newPassword leaves that member out, while an empty one is sent as an empty
// text. The return value tells about the exchange and *ok about a fault in the response; *ok is
// written by the handler alone, so it keeps its old value when the handler does not run.
bool WSApi::setUserInfo(const UserAccount* account, const QString* newUserName, const QString* newPassword,
                        bool* ok) {
    const auto username = presentText(newUserName);
    const auto password = presentText(newPassword);
    // The request below only borrows pointers to these messages and to the two texts above, so all
    // of them have to stay alive until exchange returns.
    OutboundMessages<ns3__UserAccount> userAccount(freeSoapUserAccount);
    userAccountToSoap(*account, userAccount.add());
    ns3__SetUserInfoRequest request;
    request.username = username.get();
    request.newPassword = password.get();
    request.userAccount = userAccount.messages().front();
    ns3__SetUserInfoResponse response;
    return exchange("setUserInfo", &Uploader::send_setUserInfo, request, response, "ns3:setUserInfoResponse",
                    Timeouts::Call, [&] { *ok = response.fault == nullptr; });
}

// *ok becomes true only for a response with exactly one user and no fault. With none or two users,
// *newUserId is left alone and *ok stays false, even though the exchange itself may return true.
bool WSApi::updateUser(const User* user, std::int64_t* newUserId, bool* ok) {
    *ok = false;
    OutboundMessages<ns3__User> message(freeSoapUser);
    userToSoap(*user, message.add());
    ns3__UpdateUserRequest request;
    request.users = message.messages();
    ns3__UpdateUserResponse response;
    return exchange("updateUser", &Uploader::send_updateUser, request, response, "ns3:updateUserResponse",
                    Timeouts::Call, [&] {
                        if (!response.user || response.user->size() != 1)
                            return;
                        *newUserId = response.user->front().userId;
                        *ok = response.fault == nullptr;
                    });
}

// Filters are optional members, sent as pointers to locals of this function, which therefore must
// outlive the exchange. A null or empty text and a null pointer each drop their filter; onlyPro is
// sent in either state. Found users are appended to the list and belong to the caller.
bool WSApi::getUsers(const QString* firstName, const QString* lastName, const QString* username,
                     const QString* emailAddress, const QString* personId, bool onlyPro,
                     const bool* onlyWithOpenAssessment, const TDateTime* birthDate,
                     std::vector<User*>* users) {
    const auto first = nonEmptyText(firstName);
    const auto last = nonEmptyText(lastName);
    const auto name = nonEmptyText(username);
    const auto email = nonEmptyText(emailAddress);
    const auto person = nonEmptyText(personId);
    bool onlyProValue = onlyPro;
    // False is only a filler when the argument is null, as the member is then left out below. The
    // service so sees three cases: absent, false and true.
    bool openAssessmentValue = onlyWithOpenAssessment && *onlyWithOpenAssessment;
    // The 0 for a missing date is not sent, because request.birthDate stays null then; a real date
    // that converts to 0 still is.
    LONG64 birthDateMs = birthDate ? dateToEpochMs(*birthDate) : 0;
    ns3__GetUsersRequest request;
    request.firstName = first.get();
    request.lastName = last.get();
    request.username = name.get();
    request.emailAddress = email.get();
    request.personId = person.get();
    request.onlyPro = &onlyProValue;
    request.onlyWithOpenAssessment = onlyWithOpenAssessment ? &openAssessmentValue : nullptr;
    request.birthDate = birthDate ? &birthDateMs : nullptr;
    ns3__GetUsersResponse response;
    return exchange("getUsers", &Uploader::send_getUsers, request, response, "ns3:getUsersResponse",
                    Timeouts::Call, [&] { appendRecords(response.user, users, userFromSoap); });
}

// All three pointers are read unchecked and must not be null. The handler is empty, so the result
// tells only what exchange reports, and nothing from the response is looked at.
bool WSApi::setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                    const std::int64_t* totalDuration) {
    ns3__SetSomeDeviceStatisticsRequest request;
    request.device.resize(1);
    request.device[0].name = unicodeStringToUtf8(*deviceName);
    request.device[0].measurementCount = *measurementCount;
    request.device[0].totalDuration = *totalDuration;
    ns3__SetSomeDeviceStatisticsResponse response;
    return exchange("setSomeDeviceStatistics", &Uploader::send_setSomeDeviceStatistics, request, response,
                    "ns3:setSomeDeviceStatisticsResponse", Timeouts::Call, [] {});
}

// A null assessmentId leaves the filter out, and the 0 stored for it is not sent. Headers are
// appended to the list, owned by the caller.
bool WSApi::getMeasurementHeaders(std::int64_t userId, const std::int64_t* assessmentId, bool includeEdited,
                                  std::vector<RriHeader*>* headers) {
    LONG64 user = userId;
    LONG64 assessment = assessmentId ? *assessmentId : 0;
    ns3__GetMeasurementHeadersRequest request;
    request.userId = &user;
    request.assessmentId = assessmentId ? &assessment : nullptr;
    ns3__GetMeasurementHeadersResponse response;
    return exchange("getMeasurementHeaders", &Uploader::send_getMeasurementHeaders, request, response,
                    "ns3:getMeasurementHeadersResponse", Timeouts::Call, [&] {
                        for (const ns3__MeasurementHeader* header : response.measurement) {
                            // The edited mark is optional and its absence counts as not edited.
                            // With includeEdited false, a header marked true is dropped, while one
                            // marked false or without the mark is kept.
                            if (!header || (header->edited && *header->edited && !includeEdited))
                                continue;
                            // Same order as in appendRecords, which does not fit here because the
                            // response holds pointers that can be null.
                            auto record = std::make_unique<RriHeader>();
                            rriHeaderFromSoap(*header, *record);
                            headers->push_back(record.get());
                            record.release();
                        }
                    });
}

// Each null id drops its filter. A null and an empty statuses list give the same request, one
// without any status element.
bool WSApi::getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                           const std::vector<QString>* statuses, std::vector<Assessment*>* assessments) {
    LONG64 user = userId ? *userId : 0;
    LONG64 group = groupAssessmentId ? *groupAssessmentId : 0;
    ns3__GetAssessmentsRequest request;
    request.userId = userId ? &user : nullptr;
    request.groupAssessmentId = groupAssessmentId ? &group : nullptr;
    if (statuses)
        for (const QString& status : *statuses)
            request.status.push_back(unicodeStringToUtf8(status));
    ns3__GetAssessmentsResponse response;
    return exchange("getAssessments", &Uploader::send_getAssessments, request, response,
                    "ns3:getAssessmentsResponse", Timeouts::Call,
                    [&] { appendRecords(response.assessment, assessments, assessmentListItemFromSoap); });
}

// A true result does not prove that *assessment was filled: when the response carries no
// assessment, the handler returns early and the record keeps its old content.
bool WSApi::getAssessment(const std::int64_t* assessmentId, Assessment* assessment) {
    ns3__GetAssessmentRequest request;
    request.assessmentId = *assessmentId;
    ns3__GetAssessmentResponse response;
    return exchange("getAssessment", &Uploader::send_getAssessment, request, response,
                    "ns3:getAssessmentResponse", Timeouts::Call, [&] {
                        if (!response.assessment)
                            return;
                        Assessment read;
                        assessmentFromSoap(*response.assessment, read);
                        *assessment = std::move(read);
                    });
}

// A null includeComplete is left out of the request, which differs from sending false. Groups are
// appended and owned by the caller.
bool WSApi::getGroupAssessments(const bool* includeComplete, const std::int64_t* groupAssessmentId,
                                std::vector<GroupAssessment*>* groups) {
    bool complete = includeComplete && *includeComplete;
    LONG64 group = groupAssessmentId ? *groupAssessmentId : 0;
    ns3__GetGroupAssessmentsRequest request;
    request.includeComplete = includeComplete ? &complete : nullptr;
    request.groupAssessmentId = groupAssessmentId ? &group : nullptr;
    ns3__GetGroupAssessmentsResponse response;
    return exchange("getGroupAssessments", &Uploader::send_getGroupAssessments, request, response,
                    "ns3:getGroupAssessmentsResponse", Timeouts::Call,
                    [&] { appendRecords(response.GroupAssessment, groups, groupAssessmentFromSoap); });
}

// Both pointers must be valid. An empty id list is still sent, as a request with the assessment id
// and no measurement ids.
bool WSApi::setAssessmentMeasurements(const std::int64_t* assessmentId,
                                      const std::vector<std::int64_t>* measurementIds) {
    ns3__SetAssessmentMeasurementsRequest request;
    request.assessmentId = *assessmentId;
    request.measurementId.assign(measurementIds->begin(), measurementIds->end());
    ns3__SetAssessmentMeasurementsResponse response;
    return exchange("setAssessmentMeasurements", &Uploader::send_setAssessmentMeasurements, request, response,
                    "ns3:setAssessmentMeasurementsResponse", Timeouts::Call, [] {});
}

// There is no separate ok parameter here, so a fault in the response is folded into the return
// value.
bool WSApi::setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName) {
    ns3__SetAssessmentDeviceRequest request;
    request.assessmentId = *assessmentId;
    request.deviceName = unicodeStringToUtf8(*deviceName);
    ns3__SetAssessmentDeviceResponse response;
    // Starts as false so that it stays false if the handler does not run.
    bool noFault = false;
    const bool exchanged = exchange("setAssessmentDevice", &Uploader::send_setAssessmentDevice, request,
                                    response, "ns3:setAssessmentDeviceResponse", Timeouts::Call,
                                    [&] { noFault = response.fault == nullptr; });
    return exchanged && noFault;
}

// deviceNames must not be null; an empty list sends a request without names. Null entries in the
// response are skipped, and the records are appended for the caller to own.
bool WSApi::getReservees(const std::vector<QString>* deviceNames, std::vector<ReserveeDevice*>* reservees) {
    ns3__GetReserveesRequest request;
    for (const QString& name : *deviceNames)
        request.deviceName.push_back(unicodeStringToUtf8(name));
    ns3__GetReserveesResponse response;
    return exchange("getReservees", &Uploader::send_getReservees, request, response,
                    "ns3:getReserveesResponse", Timeouts::Call, [&] {
                        for (const ns3__Reservee* reservee : response.reservee) {
                            if (!reservee)
                                continue;
                            auto record = std::make_unique<ReserveeDevice>();
                            reserveeFromSoap(*reservee, *record);
                            reservees->push_back(record.get());
                            record.release();
                        }
                    });
}
