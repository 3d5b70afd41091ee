#pragma once

#include "webservice/ServiceFailure.h"

#include <cstdint>
#include <functional>
#include <vector>

struct IbiDataElement;

namespace sdfupload {

// The SDF upload's one service call. A start takes its own two continuations and returns whether
// it was accepted: a start made while another service operation runs is refused, starts nothing
// and is followed by no continuation. After an accepted start exactly one continuation runs later
// on the user-interface thread; the objects passed by pointer stay in use until then.
class SdfUploadServices {
public:
    using Continuation = std::function<void()>;

    virtual ~SdfUploadServices() = default;

    // The measurements for the person, without assessment, device name or firmware version. An
    // answer with a fault element counts as sent.
    virtual bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                                    Continuation onSuccess, Continuation onFailure) = 0;
    // Why the last failed call failed.
    virtual ServiceFailure lastFailure() const = 0;
};

} // namespace sdfupload
