/*
 * Turns the upload's one service request into a call on the program-wide asynchronous front,
 * attaches the two continuations to it and reads the cause of a failure from the same front.
 */
#include "workflows/sdfupload/ThreadedSdfUploadServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

namespace sdfupload {

ThreadedSdfUploadServices& ThreadedSdfUploadServices::global() {
    static ThreadedSdfUploadServices instance(ThreadedWSApi::global());
    return instance;
}

bool ThreadedSdfUploadServices::uploadMeasurements(const std::int64_t* userId,
                                                   const std::vector<IbiDataElement>* logs,
                                                   Continuation onSuccess, Continuation onFailure) {
    // The nulls and the -1 values send no assessment, device name or firmware version.
    return startWithContinuations(
        front_, [&] { return front_.uploadRriData(userId, nullptr, nullptr, -1, -1, logs, true); },
        std::move(onSuccess), std::move(onFailure));
}

ServiceFailure ThreadedSdfUploadServices::lastFailure() const {
    return front_.lastFailure();
}

} // namespace sdfupload
