#pragma once

#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct RriHeader;

// Loading several recorders at once: the service calls of the online run. Each starts one call
// and later runs exactly one continuation on the user-interface thread; false, with nothing
// started and no continuation to come, while another call runs. Every argument stays in use
// until the continuation has run.
namespace multiload {

class LoadServices {
public:
    using Continuation = std::function<void()>;

    virtual ~LoadServices() = default;
    // Appends the person's measurement headers, edited ones left out.
    virtual bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers,
                                       Continuation onSuccess, Continuation onFailure) = 0;
    virtual bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                         const std::int64_t* totalDuration, Continuation onSuccess,
                                         Continuation onFailure) = 0;
    // assessmentId null: no assessment. Faults in the series are not accepted.
    virtual bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                               const QString* deviceName, int majorVersion, int minorVersion,
                               const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                               Continuation onFailure) = 0;
};

// Over the program's asynchronous service front.
LoadServices& threadedLoadServices();

} // namespace multiload
