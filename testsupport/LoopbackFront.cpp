/*
 * Lists the operation names of a service's recorded requests, in the order the service hands them
 * out.
 */
#include "testsupport/LoopbackFront.h"

namespace testsupport {

QStringList requestedOperations(const analysis::AnalysisService& service) {
    QStringList names;
    for (const analysis::RecordedRequest& request : service.requests())
        names << QString::fromStdString(request.operation);
    return names;
}

} // namespace testsupport
