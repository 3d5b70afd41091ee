#include "webservice/ThreadedWSApi.h"
#include "workflows/multiload/LoadServices.h"

namespace multiload {
namespace {

class ThreadedLoadServices : public LoadServices {
public:
    explicit ThreadedLoadServices(ThreadedWSApi& front) : front_(front) {}

    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override {
        return claim(std::move(onSuccess), std::move(onFailure)) &&
               front_.getMeasurementHeaders(userId, nullptr, false, headers);
    }

    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration, Continuation onSuccess,
                                 Continuation onFailure) override {
        return claim(std::move(onSuccess), std::move(onFailure)) &&
               front_.setSomeDeviceStatistics(deviceName, measurementCount, totalDuration);
    }

    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                       Continuation onFailure) override {
        return claim(std::move(onSuccess), std::move(onFailure)) &&
               front_.uploadRriData(userId, assessmentId, deviceName, majorVersion, minorVersion, logs,
                                    false);
    }

private:
    // A refused start must not redirect the running call's continuations.
    bool claim(Continuation onSuccess, Continuation onFailure) {
        if (front_.busy())
            return false;
        front_.onSuccess = [onSuccess = std::move(onSuccess)](QObject*) { onSuccess(); };
        front_.onFailure = [onFailure = std::move(onFailure)](QObject*) { onFailure(); };
        return true;
    }

    ThreadedWSApi& front_;
};

} // namespace

LoadServices& threadedLoadServices() {
    static ThreadedLoadServices services(ThreadedWSApi::global());
    return services;
}

} // namespace multiload
