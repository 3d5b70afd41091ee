/*
 * Runs one measurement upload; a failed exchange, or a fault unless acceptFault is set, passes
 * through allowRetryOnlyIfUnsent before reporting false.
 */
#include "webservice/OperationWorkers.h"
#include "webservice/WSApi.h"

bool ThreadUploadRriData::operation() {
    bool ok = true;
    const bool exchanged =
        api_.createMeasurements(userId, assessmentId, deviceName, majorVersion, minorVersion, &ok, logs);
    if (exchanged && (ok || acceptFault))
        return true;
    allowRetryOnlyIfUnsent();
    return false;
}
