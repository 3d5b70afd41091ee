#pragma once

#include "records/IbiDataElement.h"

#include <QString>
#include <functional>
#include <vector>

// Single-recorder flows: the upload of measurements to the logged-in account itself (no person,
// no assessment), on a worker.
namespace singleflows {

class AccountUpload {
public:
    using Continuation = std::function<void()>;

    virtual ~AccountUpload() = default;
    // Starts sending the logs in one request; firmware versions below 0 are not sent. One
    // continuation runs later on the user-interface thread. False, with nothing started and no
    // continuation to come, while another service call runs. The device name and the logs stay in
    // use until the continuation.
    virtual bool start(const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                       Continuation onFailure) = 0;
};

} // namespace singleflows
