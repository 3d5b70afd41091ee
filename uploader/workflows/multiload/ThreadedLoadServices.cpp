/*
 * Forwards the online run's three service calls to an asynchronous front. Each method wraps the
 * front's call in a lambda and gives it to startWithContinuations together with the two
 * continuations, whose result it returns. The class holds no state of its own beyond the reference
 * to the front.
 */
#include "workflows/multiload/ThreadedLoadServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

namespace multiload {

bool ThreadedLoadServices::getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers,
                                                 Continuation onSuccess, Continuation onFailure) {
    // The continuations are moved on, so they are used up here, whatever the returned value is.
    return startWithContinuations(
        front_, [&] { return front_.getMeasurementHeaders(userId, nullptr, false, headers); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedLoadServices::setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                                   const std::int64_t* totalDuration, Continuation onSuccess,
                                                   Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration); },
        std::move(onSuccess), std::move(onFailure));
}

// The pointers go to the front as they come; assessmentId may be null for a person without an
// assessment.
bool ThreadedLoadServices::uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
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

LoadServices& threadedLoadServices() {
    // Built at the first call, which is also when the global front is asked for, and then shared
    // by later callers until the program ends.
    static ThreadedLoadServices services(ThreadedWSApi::global());
    return services;
}

} // namespace multiload
