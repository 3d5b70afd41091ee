/*
 * Declares the LoadServices implementation that passes an online run's calls to ThreadedWSApi, so
 * the run itself depends on the interface alone.
 */
#pragma once

#include "workflows/multiload/LoadServices.h"

class ThreadedWSApi;

namespace multiload {

// The online run's calls through an asynchronous service front.
class ThreadedLoadServices : public LoadServices {
public:
    // Keeps a reference and does not own the front, which has to outlive this object.
    explicit ThreadedLoadServices(ThreadedWSApi& front) : front_(front) {}

    // The result arrives through one of the continuations; the returned bool is what starting the
    // call gave.
    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override;
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration, Continuation onSuccess,
                                 Continuation onFailure) override;
    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                       Continuation onFailure) override;

private:
    ThreadedWSApi& front_;
};

} // namespace multiload
