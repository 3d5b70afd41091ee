/*
 * Passes the arguments stored in each worker to one WSApi method and returns that method's result
 * as the outcome of the attempt. Answers travel through the stored output pointers, so nothing is
 * copied back here. The user update is the exception to this plain forwarding: it may make two
 * calls and limits further attempts when an exchange fails.
 */
#include "webservice/OperationWorkers.h"

#include "webservice/WSApi.h"

bool ThreadIsAccountValid::operation() {
    return api_.isAccountValid(status);
}

bool ThreadCheckVersion::operation() {
    return api_.checkVersion(clientProduct, clientVersion, status, updateUrl);
}

bool ThreadGetUserInfo::operation() {
    return api_.getUserInfo(account, serverTime, timeZoneOffset);
}

bool ThreadSetUserInfo::operation() {
    return api_.setUserInfo(account, newUserName, newPassword, ok);
}

bool ThreadGetUsers::operation() {
    // The two nulls stand in the places of the person id and the open-assessment filter, which the
    // other user search fills.
    return api_.getUsers(firstName, lastName, username, emailAddress, nullptr, onlyPro, nullptr, birthDate,
                         users);
}

bool ThreadGetMeasurementHeaders::operation() {
    return api_.getMeasurementHeaders(userId, assessmentId, includeEdited, headers);
}

bool ThreadGetAssessments::operation() {
    return api_.getAssessments(userId, groupAssessmentId, statuses, assessments);
}

bool ThreadGetAssessment::operation() {
    return api_.getAssessment(assessmentId, assessment);
}

bool ThreadSetAssessmentMeasurements::operation() {
    return api_.setAssessmentMeasurements(assessmentId, measurementIds);
}

bool ThreadGetUsersWithOpenAssessments::operation() {
    // getUsers takes this filter by address, so the value needs a variable that lasts for the
    // call.
    const bool openOnly = true;
    return api_.getUsers(firstName, lastName, nullptr, emailAddress, personId, false, &openOnly, nullptr,
                         users);
}

bool ThreadGetGroupAssessments::operation() {
    return api_.getGroupAssessments(includeComplete, groupAssessmentId, groups);
}

bool ThreadResendPassword::operation() {
    return api_.resendPassword(username, result);
}

bool ThreadGetTimeZoneNames::operation() {
    return api_.getTimeZoneNames(timeZoneOffset, names);
}

bool ThreadGetReservees::operation() {
    return api_.getReservees(deviceNames, reservees);
}

bool ThreadSetAssessmentDevice::operation() {
    return api_.setAssessmentDevice(assessmentId, deviceName);
}

bool ThreadSetSomeDeviceStatistics::operation() {
    return api_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration);
}

// newUserId and ok go to both calls, so after a second call the caller sees its answer, not that
// of the first.
bool ThreadUpdateUser::operation() {
    bool exchanged = api_.updateUser(user, newUserId, ok);
    // *ok is looked at only after a successful exchange. A user without a person name is not sent
    // twice, as the copy would differ in too little.
    if (exchanged && !*ok && user->personName) {
        User withoutPersonName = *user;
        withoutPersonName.personName.reset();
        withoutPersonName.manualPersonId = false;
        exchanged = api_.updateUser(&withoutPersonName, newUserId, ok);
    }
    // Covers both calls: a refused first request followed by a failed second exchange also ends
    // here.
    if (!exchanged)
        allowRetryOnlyIfUnsent();
    return exchanged;
}
