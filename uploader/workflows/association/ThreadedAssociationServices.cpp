/*
 * Passes each association service call to the asynchronous front together with the two
 * continuations that take its outcome. The public calls wrap the matching front call in a lambda
 * and give it to start, which hands it on with the continuations; the bool that comes back says
 * whether the call was started. Pointer arguments go through unchanged, and the object keeps no
 * state of its own besides the reference to the front.
 */
#include "workflows/association/ThreadedAssociationServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

ThreadedAssociationServices& ThreadedAssociationServices::global() {
    static ThreadedAssociationServices instance(ThreadedWSApi::global());
    return instance;
}

ServiceFailure ThreadedAssociationServices::lastFailure() const {
    return front_.lastFailure();
}

// The lambdas given to this method capture their caller's parameters by reference. They are valid
// only until that caller returns, so startCall has to be run before then and must not be stored
// for later.
template <class Start>
bool ThreadedAssociationServices::start(Start&& startCall, Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(front_, std::forward<Start>(startCall), std::move(onSuccess),
                                  std::move(onFailure));
}

bool ThreadedAssociationServices::getPersonnel(std::vector<User*>* personnel, Continuation onSuccess,
                                               Continuation onFailure) {
    // The true argument goes out as onlyPro in the getUsers request.
    return start(
        [&] { return front_.getUsers(nullptr, nullptr, nullptr, nullptr, true, nullptr, personnel); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedAssociationServices::getReservees(const std::vector<QString>* deviceNames,
                                               std::vector<ReserveeDevice*>* reservees,
                                               Continuation onSuccess, Continuation onFailure) {
    return start([&] { return front_.getReservees(deviceNames, reservees); }, std::move(onSuccess),
                 std::move(onFailure));
}

bool ThreadedAssociationServices::getAssessment(const std::int64_t* assessmentId, Assessment* assessment,
                                                Continuation onSuccess, Continuation onFailure) {
    return start([&] { return front_.getAssessment(assessmentId, assessment); }, std::move(onSuccess),
                 std::move(onFailure));
}

bool ThreadedAssociationServices::setAssessmentMeasurements(const std::int64_t* assessmentId,
                                                            const std::vector<std::int64_t>* measurementIds,
                                                            Continuation onSuccess, Continuation onFailure) {
    return start([&] { return front_.setAssessmentMeasurements(assessmentId, measurementIds); },
                 std::move(onSuccess), std::move(onFailure));
}
