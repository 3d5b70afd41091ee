/*
 * Declares the workers that each run one kind of service call on top of ThreadOperation. A
 * constructor only stores its arguments; the call itself happens later in operation(), which hands
 * them to the WSApi object. Pointers to const are inputs and the other pointers are where answers
 * are written, straight into the caller's objects. Those objects should therefore be neither
 * changed nor read while the run is going on. Where a worker has an ok pointer, that flag is
 * separate from the bool that operation() returns.
 */
#pragma once

#include "webservice/ServerRecords.h"
#include "webservice/ThreadOperation.h"

#include <QString>
#include <cstdint>
#include <vector>

// Forward declarations are enough, since the workers keep only pointers to these types or to
// vectors of them. Code that reads the elements needs the full definitions.
struct IbiDataElement;
struct JournalMarker;
struct JournalNote;
struct PersonalInfo;

// One worker per service operation. Each stores its arguments as given (pointers to the
// caller's objects, which must stay alive until the front's event or its end) and owns nothing
// of them. Delete a worker through vcl::ThreadPtr, which ends its run before its members go.

class ThreadIsAccountValid : public ThreadOperation {
public:
    // The member and the parameter share a name; in the initializer the outer one is the member
    // and the inner one the parameter. The other constructors do the same.
    ThreadIsAccountValid(WSApi& api, QString* status) : ThreadOperation(api), status(status) {}

protected:
    bool operation() override;

private:
    // Receives the status that isAccountValid reports, beside the bool result of the call.
    QString* status;
};

class ThreadCheckVersion : public ThreadOperation {
public:
    ThreadCheckVersion(WSApi& api, const QString* clientProduct, const QString* clientVersion,
                       QString* status, QString* updateUrl)
        : ThreadOperation(api), clientProduct(clientProduct), clientVersion(clientVersion), status(status),
          updateUrl(updateUrl) {}

protected:
    bool operation() override;

private:
    const QString* clientProduct;
    const QString* clientVersion;
    // Both outputs are filled by the same checkVersion call, so they belong to one answer.
    QString* status;
    QString* updateUrl;
};

// Succeeds when the upload went through and its answer carried no fault, or faults are accepted.
// An upload that reached the service is never sent again: a retry could store it twice.
class ThreadUploadRriData : public ThreadOperation {
public:
    // Apart from acceptFault, the arguments are those of WSApi::createMeasurements, in the same
    // order.
    ThreadUploadRriData(WSApi& api, const std::int64_t* userId, const std::int64_t* assessmentId,
                        const QString* deviceName, int majorVersion, int minorVersion,
                        const std::vector<IbiDataElement>* logs, bool acceptFault)
        : ThreadOperation(api), userId(userId), assessmentId(assessmentId), deviceName(deviceName),
          majorVersion(majorVersion), minorVersion(minorVersion), logs(logs), acceptFault(acceptFault) {}

protected:
    bool operation() override;

private:
    // Pointers so that an id can be absent: createMeasurements turns null into a request without
    // that id.
    const std::int64_t* userId;
    const std::int64_t* assessmentId;
    const QString* deviceName;
    int majorVersion;
    int minorVersion;
    // The vector is not copied, so it must keep its contents until the upload has ended, not just
    // until the worker is constructed.
    const std::vector<IbiDataElement>* logs;
    // Has no counterpart in the request; it only decides how an answer with a fault counts.
    bool acceptFault;
};

class ThreadGetUserInfo : public ThreadOperation {
public:
    ThreadGetUserInfo(WSApi& api, UserAccount* account, TDateTime* serverTime, int* timeZoneOffset)
        : ThreadOperation(api), account(account), serverTime(serverTime), timeZoneOffset(timeZoneOffset) {}

protected:
    bool operation() override;

private:
    // One getUserInfo call fills the account, the server time and the offset.
    UserAccount* account;
    TDateTime* serverTime;
    // An output here, unlike the offset of the time zone names worker, which is an input held by
    // value.
    int* timeZoneOffset;
};

class ThreadSetUserInfo : public ThreadOperation {
public:
    ThreadSetUserInfo(WSApi& api, const UserAccount* account, const QString* newUserName,
                      const QString* newPassword, bool* ok)
        : ThreadOperation(api), account(account), newUserName(newUserName), newPassword(newPassword), ok(ok) {
    }

protected:
    bool operation() override;

private:
    // Read only: the new name and password travel beside the account and are not written into it.
    const UserAccount* account;
    const QString* newUserName;
    const QString* newPassword;
    // Tells whether the service accepted the change, which a successful call alone does not show.
    bool* ok;
};

// The user search without a person id or the open-assessment filter.
class ThreadGetUsers : public ThreadOperation {
public:
    // The arguments skip two places of WSApi::getUsers, the person id and the open-assessment
    // filter; operation() passes null for both.
    ThreadGetUsers(WSApi& api, const QString* firstName, const QString* lastName, const QString* username,
                   const QString* emailAddress, bool onlyPro, const TDateTime* birthDate,
                   std::vector<User*>* users)
        : ThreadOperation(api), firstName(firstName), lastName(lastName), username(username),
          emailAddress(emailAddress), onlyPro(onlyPro), birthDate(birthDate), users(users) {}

protected:
    bool operation() override;

private:
    const QString* firstName;
    const QString* lastName;
    const QString* username;
    const QString* emailAddress;
    // Held by value, because getUsers takes this flag itself and not its address.
    bool onlyPro;
    const TDateTime* birthDate;
    // Entries are raw pointers that the worker does not delete, so the records found remain with
    // the caller once the worker is gone.
    std::vector<User*>* users;
};

class ThreadGetMeasurementHeaders : public ThreadOperation {
public:
    ThreadGetMeasurementHeaders(WSApi& api, std::int64_t userId, const std::int64_t* assessmentId,
                                bool includeEdited, std::vector<RriHeader*>* headers)
        : ThreadOperation(api), userId(userId), assessmentId(assessmentId), includeEdited(includeEdited),
          headers(headers) {}

protected:
    bool operation() override;

private:
    // A copy, so the caller's variable may go at once; assessmentId below is a pointer and its
    // target must last.
    std::int64_t userId;
    const std::int64_t* assessmentId;
    bool includeEdited;
    // The headers put here outlive the worker, which has no code to release them.
    std::vector<RriHeader*>* headers;
};

class ThreadGetAssessments : public ThreadOperation {
public:
    // Two ids of the same type stand side by side: the user comes first, the group assessment
    // second. Swapping them would still compile.
    ThreadGetAssessments(WSApi& api, const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                         const std::vector<QString>* statuses, std::vector<Assessment*>* assessments)
        : ThreadOperation(api), userId(userId), groupAssessmentId(groupAssessmentId), statuses(statuses),
          assessments(assessments) {}

protected:
    bool operation() override;

private:
    const std::int64_t* userId;
    const std::int64_t* groupAssessmentId;
    // Passed on as the vector's address, so a temporary list must not be given to the constructor.
    const std::vector<QString>* statuses;
    std::vector<Assessment*>* assessments;
};

class ThreadGetAssessment : public ThreadOperation {
public:
    ThreadGetAssessment(WSApi& api, const std::int64_t* assessmentId, Assessment* assessment)
        : ThreadOperation(api), assessmentId(assessmentId), assessment(assessment) {}

protected:
    bool operation() override;

private:
    const std::int64_t* assessmentId;
    // A single record supplied by the caller, not a list of new ones; it should be in its default
    // state, as the mapping sets only some fields.
    Assessment* assessment;
};

// When the service refuses the user (ok false) and it has a person name, tries once more in the
// same attempt with a copy that has no person name and manualPersonId false; the caller's user
// is never changed. A request that reached the service is never repeated by a further attempt.
class ThreadUpdateUser : public ThreadOperation {
public:
    // ok must not be null: operation() reads it after the first exchange to decide about the
    // second request.
    ThreadUpdateUser(WSApi& api, const User* user, std::int64_t* newUserId, bool* ok)
        : ThreadOperation(api), user(user), newUserId(newUserId), ok(ok) {}

protected:
    bool operation() override;

private:
    // Pointer to const, which is why the second request needs a full copy of the record to drop
    // the person name.
    const User* user;
    // Given to both requests, so it may be written twice in one attempt.
    std::int64_t* newUserId;
    bool* ok;
};

class ThreadSetPersonalInfo : public ThreadOperation {
public:
    ThreadSetPersonalInfo(WSApi& api, std::int64_t userId, const PersonalInfo* info)
        : ThreadOperation(api), userId(userId), info(info) {}

protected:
    bool operation() override;

private:
    // Kept by value, while info stays the caller's object.
    std::int64_t userId;
    const PersonalInfo* info;
};

class ThreadSetAssessmentMeasurements : public ThreadOperation {
public:
    // There is no output and no ok flag, so the outcome is only the result of the call.
    ThreadSetAssessmentMeasurements(WSApi& api, const std::int64_t* assessmentId,
                                    const std::vector<std::int64_t>* measurementIds)
        : ThreadOperation(api), assessmentId(assessmentId), measurementIds(measurementIds) {}

protected:
    bool operation() override;

private:
    const std::int64_t* assessmentId;
    const std::vector<std::int64_t>* measurementIds;
};

// The user search restricted to persons with an open assessment; no user name or birth date.
class ThreadGetUsersWithOpenAssessments : public ThreadOperation {
public:
    // Takes no flag for the open-assessment filter: operation() sets it to true itself, and passes
    // false for the onlyPro argument.
    ThreadGetUsersWithOpenAssessments(WSApi& api, const QString* firstName, const QString* lastName,
                                      const QString* emailAddress, const QString* personId,
                                      std::vector<User*>* users)
        : ThreadOperation(api), firstName(firstName), lastName(lastName), emailAddress(emailAddress),
          personId(personId), users(users) {}

protected:
    bool operation() override;

private:
    const QString* firstName;
    const QString* lastName;
    const QString* emailAddress;
    // The person id is a search field that the general user search does not offer.
    const QString* personId;
    std::vector<User*>* users;
};

// Sends the journal through updateJournalMarkers.
class ThreadCreateJournalMarkers : public ThreadOperation {
public:
    ThreadCreateJournalMarkers(WSApi& api, const std::int64_t* userId,
                               const std::vector<JournalMarker*>* markers,
                               const std::vector<JournalNote*>* notes)
        : ThreadOperation(api), userId(userId), markers(markers), notes(notes) {}

protected:
    bool operation() override;

private:
    // Null or not, the pointer is stored unchanged; the number behind it is not read by the
    // constructor.
    const std::int64_t* userId;
    // Both the vector and the records its entries point at must last, since neither level is
    // copied.
    const std::vector<JournalMarker*>* markers;
    const std::vector<JournalNote*>* notes;
};

class ThreadGetGroupAssessments : public ThreadOperation {
public:
    // includeComplete is an address, so a literal true cannot be given; the bool must live as long
    // as the run.
    ThreadGetGroupAssessments(WSApi& api, const bool* includeComplete, const std::int64_t* groupAssessmentId,
                              std::vector<GroupAssessment*>* groups)
        : ThreadOperation(api), includeComplete(includeComplete), groupAssessmentId(groupAssessmentId),
          groups(groups) {}

protected:
    bool operation() override;

private:
    const bool* includeComplete;
    const std::int64_t* groupAssessmentId;
    // Filled with raw pointers that remain the caller's to release.
    std::vector<GroupAssessment*>* groups;
};

class ThreadResendPassword : public ThreadOperation {
public:
    ThreadResendPassword(WSApi& api, const QString* username, QString* result)
        : ThreadOperation(api), username(username), result(result) {}

protected:
    bool operation() override;

private:
    const QString* username;
    // Text answer of the service call, to be read together with the bool result.
    QString* result;
};

class ThreadGetTimeZoneNames : public ThreadOperation {
public:
    // The offset is copied, so only the names vector has to stay alive.
    ThreadGetTimeZoneNames(WSApi& api, int timeZoneOffset, std::vector<QString>* names)
        : ThreadOperation(api), timeZoneOffset(timeZoneOffset), names(names) {}

protected:
    bool operation() override;

private:
    int timeZoneOffset;
    std::vector<QString>* names;
};

class ThreadGetReservees : public ThreadOperation {
public:
    ThreadGetReservees(WSApi& api, const std::vector<QString>* deviceNames,
                       std::vector<ReserveeDevice*>* reservees)
        : ThreadOperation(api), deviceNames(deviceNames), reservees(reservees) {}

protected:
    bool operation() override;

private:
    // The input list and the output list below are separate vectors; the names are never modified.
    const std::vector<QString>* deviceNames;
    std::vector<ReserveeDevice*>* reservees;
};

class ThreadSetAssessmentDevice : public ThreadOperation {
public:
    // Like the other setters without an ok flag, it reports success through the call's result
    // alone.
    ThreadSetAssessmentDevice(WSApi& api, const std::int64_t* assessmentId, const QString* deviceName)
        : ThreadOperation(api), assessmentId(assessmentId), deviceName(deviceName) {}

protected:
    bool operation() override;

private:
    const std::int64_t* assessmentId;
    const QString* deviceName;
};

class ThreadSetSomeDeviceStatistics : public ThreadOperation {
public:
    // The count and the duration are addresses of different integer types, an int and a 64-bit
    // number; a mismatched variable does not compile.
    ThreadSetSomeDeviceStatistics(WSApi& api, const QString* deviceName, const int* measurementCount,
                                  const std::int64_t* totalDuration)
        : ThreadOperation(api), deviceName(deviceName), measurementCount(measurementCount),
          totalDuration(totalDuration) {}

protected:
    bool operation() override;

private:
    const QString* deviceName;
    // Not a snapshot: a count that changes before the call is sent may go out with its new value.
    const int* measurementCount;
    const std::int64_t* totalDuration;
};
