/*
 * Every service call here takes the same path: startWithContinuations gets the shared front, a
 * closure that starts the matching front request, and the caller's two continuations, and its bool
 * goes back unchanged. Filters and output containers travel as bare pointers that nothing here
 * copies. Since the front works asynchronously, a caller has to keep them alive while its call
 * runs. The only state behind these methods is the front itself.
 */
#include "workflows/preparation/ThreadedPreparationServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

// The static local is built on the first call and binds to the front that exists then. Later calls
// return the same object, and C++ makes that first construction happen once even if threads race
// for it.
ThreadedPreparationServices& ThreadedPreparationServices::global() {
    static ThreadedPreparationServices instance(ThreadedWSApi::global());
    return instance;
}

// No failure is stored here, so the answer is whatever the front holds at the moment of asking.
ServiceFailure ThreadedPreparationServices::lastFailure() const {
    return front_.lastFailure();
}

// The front's getUsers takes more arguments than this interface offers. They are fixed here, five
// to null and one to true, so a caller cannot vary them.
bool ThreadedPreparationServices::getPersonnel(std::vector<User*>* personnel, Continuation onSuccess,
                                               Continuation onFailure) {
    // The closure captures the parameters by reference and is valid only until this method
    // returns, so it has to run inside startWithContinuations. The continuations are needed later
    // and are moved in instead.
    return startWithContinuations(
        front_, [&] { return front_.getUsers(nullptr, nullptr, nullptr, nullptr, true, nullptr, personnel); },
        std::move(onSuccess), std::move(onFailure));
}

// All four filters have the same pointer type, so the compiler will not notice two of them
// swapped. Email comes before personId both here and in the front's call.
bool ThreadedPreparationServices::getUsersWithOpenAssessments(
    const QString* firstName, const QString* lastName, const QString* email, const QString* personId,
    std::vector<User*>* users, Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_,
        [&] { return front_.getUsersWithOpenAssessments(firstName, lastName, email, personId, users); },
        std::move(onSuccess), std::move(onFailure));
}

// The front's second argument is fixed to null, which leaves includeComplete as the one choice a
// caller has.
bool ThreadedPreparationServices::getGroupAssessments(const bool* includeComplete,
                                                      std::vector<GroupAssessment*>* groups,
                                                      Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.getGroupAssessments(includeComplete, nullptr, groups); },
        std::move(onSuccess), std::move(onFailure));
}

// Both ids are pointers of the same type and go on in this order. Swapping them would compile and
// send a person's id as a group's.
bool ThreadedPreparationServices::getAssessments(const std::int64_t* userId,
                                                 const std::int64_t* groupAssessmentId,
                                                 const std::vector<QString>* statuses,
                                                 std::vector<Assessment*>* assessments,
                                                 Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.getAssessments(userId, groupAssessmentId, statuses, assessments); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedPreparationServices::getAssessment(const std::int64_t* assessmentId, Assessment* assessment,
                                                Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.getAssessment(assessmentId, assessment); }, std::move(onSuccess),
        std::move(onFailure));
}

bool ThreadedPreparationServices::setAssessmentDevice(const std::int64_t* assessmentId,
                                                      const QString* deviceName, Continuation onSuccess,
                                                      Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setAssessmentDevice(assessmentId, deviceName); }, std::move(onSuccess),
        std::move(onFailure));
}

bool ThreadedPreparationServices::setSomeDeviceStatistics(const QString* deviceName,
                                                          const int* measurementCount,
                                                          const std::int64_t* totalDuration,
                                                          Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration); },
        std::move(onSuccess), std::move(onFailure));
}
