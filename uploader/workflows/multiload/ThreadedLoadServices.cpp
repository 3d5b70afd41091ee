#include "workflows/multiload/ThreadedLoadServices.h"

#include "webservice/ThreadedWSApi.h"

namespace multiload {

bool ThreadedLoadServices::getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers,
                                                 Continuation onSuccess, Continuation onFailure) {
    return claim(std::move(onSuccess), std::move(onFailure)) &&
           front_.getMeasurementHeaders(userId, nullptr, false, headers);
}

bool ThreadedLoadServices::setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                                   const std::int64_t* totalDuration, Continuation onSuccess,
                                                   Continuation onFailure) {
    return claim(std::move(onSuccess), std::move(onFailure)) &&
           front_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration);
}

bool ThreadedLoadServices::uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                                         const QString* deviceName, int majorVersion, int minorVersion,
                                         const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                                         Continuation onFailure) {
    return claim(std::move(onSuccess), std::move(onFailure)) &&
           front_.uploadRriData(userId, assessmentId, deviceName, majorVersion, minorVersion, logs, false);
}

bool ThreadedLoadServices::claim(Continuation onSuccess, Continuation onFailure) {
    if (front_.busy())
        return false;
    front_.onSuccess = [onSuccess = std::move(onSuccess)](QObject*) { onSuccess(); };
    front_.onFailure = [onFailure = std::move(onFailure)](QObject*) { onFailure(); };
    return true;
}

LoadServices& threadedLoadServices() {
    static ThreadedLoadServices services(ThreadedWSApi::global());
    return services;
}

} // namespace multiload
