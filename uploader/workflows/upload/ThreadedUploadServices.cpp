/*
 * Starts the upload's service calls on a shared asynchronous front. Each of the three calls wraps
 * the matching front call in a lambda, hands it to startWithContinuations together with the two
 * continuations, and returns the resulting bool unchanged, so the caller learns at once whether
 * the start was accepted.
 */
#include "workflows/upload/ThreadedUploadServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

ThreadedUploadServices& ThreadedUploadServices::global() {
    // Built on the first call, which also fetches the front; later calls return the same object,
    // and the language makes this first construction thread-safe.
    static ThreadedUploadServices instance(ThreadedWSApi::global());
    return instance;
}

bool ThreadedUploadServices::getAssessments(const std::int64_t* userId, const std::vector<QString>* statuses,
                                            std::vector<Assessment*>* assessments, Continuation onSuccess,
                                            Continuation onFailure) {
    // The lambda captures by reference, so it may run only before this method returns; the
    // caller's objects behind the pointers must live on until a continuation has run.
    return startWithContinuations(
        front_, [&] { return front_.getAssessments(userId, nullptr, statuses, assessments); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedUploadServices::setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                                     const std::int64_t* totalDuration,
                                                     Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedUploadServices::uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                                           const QString* deviceName, int majorVersion, int minorVersion,
                                           const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                                           Continuation onFailure) {
    return startWithContinuations(
        front_,
        [&] {
            return front_.uploadRriData(userId, assessmentId, deviceName, majorVersion, minorVersion, logs,
                                        false);
        },
        std::move(onSuccess), std::move(onFailure));
}
