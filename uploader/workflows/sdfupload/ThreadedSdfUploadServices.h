#pragma once

#include "workflows/sdfupload/SdfUploadServices.h"

class ThreadedWSApi;

namespace sdfupload {

// The SDF upload's service call through the program's asynchronous front.
class ThreadedSdfUploadServices : public SdfUploadServices {
public:
    explicit ThreadedSdfUploadServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedSdfUploadServices& global();

    bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                            Continuation onSuccess, Continuation onFailure) override;
    ServiceFailure lastFailure() const override;

private:
    ThreadedWSApi& front_;
};

} // namespace sdfupload
