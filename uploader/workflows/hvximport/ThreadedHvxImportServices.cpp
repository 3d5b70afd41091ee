/*
 * Passes the import's service calls on to the asynchronous front. A method wraps one front call in
 * a lambda and hands it, with the success and failure continuations, to startWithContinuations,
 * whose result it returns. The class keeps no state besides the reference to the front, and the
 * caller's input and output pointers go through unchanged.
 */
#include "workflows/hvximport/ThreadedHvxImportServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

namespace {
// Firmware versions of a file's measurements: none (not sent).
constexpr int noVersion = -1;
} // namespace

// Built at the first call, over the front that ThreadedWSApi::global() returns then. Later calls
// get the same object, and the language makes the first construction thread-safe.
ThreadedHvxImportServices& ThreadedHvxImportServices::global() {
    static ThreadedHvxImportServices instance(ThreadedWSApi::global());
    return instance;
}

bool ThreadedHvxImportServices::getUsers(const QString* firstName, const QString* lastName,
                                         const TDateTime* birthDate, std::vector<User*>* users,
                                         Continuation onSuccess, Continuation onFailure) {
    // The lambda captures the parameters by reference, so it is valid only until this method
    // returns. The continuations are moved instead, as they have to outlast the call.
    return startWithContinuations(
        front_,
        [&] { return front_.getUsers(firstName, lastName, nullptr, nullptr, false, birthDate, users); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedHvxImportServices::updateUser(const User* user, std::int64_t* newUserId, bool* ok,
                                           Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.updateUser(user, newUserId, ok); }, std::move(onSuccess),
        std::move(onFailure));
}

bool ThreadedHvxImportServices::setPersonalInfo(std::int64_t userId, const PersonalInfo* info,
                                                Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setPersonalInfo(userId, info); }, std::move(onSuccess),
        std::move(onFailure));
}

bool ThreadedHvxImportServices::uploadMeasurements(const std::int64_t* userId,
                                                   const std::vector<IbiDataElement>* logs,
                                                   Continuation onSuccess, Continuation onFailure) {
    // The import interface has no parameters for the two null pointers and the versions, so
    // nothing from a file reaches them here.
    return startWithContinuations(
        front_,
        [&] { return front_.uploadRriData(userId, nullptr, nullptr, noVersion, noVersion, logs, true); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedHvxImportServices::createJournalMarkers(const std::int64_t* userId,
                                                     const std::vector<JournalMarker*>* markers,
                                                     const std::vector<JournalNote*>* notes,
                                                     Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.createJournalMarkers(userId, markers, notes); }, std::move(onSuccess),
        std::move(onFailure));
}
