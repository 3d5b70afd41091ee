// The measurement upload of the facade.
#include "webservice/MeasurementEncoding.h"
#include "webservice/WSApiInternals.h"

namespace {

// Frees the encoded messages when the call ends, also when encoding or the exchange throws. The
// request is given only the pointers.
struct EncodedMeasurements {
    std::vector<ns3__Measurement*> list;
    ~EncodedMeasurements() { freeMeasurements(list); }
};

} // namespace

bool WSApi::createMeasurements(const std::int64_t* userId, const std::int64_t* assessmentId,
                               const QString* deviceName, int majorVersion, int minorVersion, bool* ok,
                               const std::vector<IbiDataElement>* logs) {
    // Local copies in the message's integer type, because the request takes addresses. They have
    // to live until exchange returns.
    LONG64 user = userId ? *userId : 0;
    LONG64 assessment = assessmentId ? *assessmentId : 0;
    EncodedMeasurements measurements;
    // logs has to point at a vector, possibly an empty one, while both ids may be null.
    encodeMeasurements(measurements.list, deviceName, majorVersion, minorVersion, *logs);
    ns3__CreateMeasurementsRequest request;
    // Testing the pointer, not the number, keeps an id of 0 distinct from no id.
    request.userId = userId ? &user : nullptr;
    request.assessmentId = assessmentId ? &assessment : nullptr;
    request.measurement = measurements.list;
    ns3__CreateMeasurementsResponse response;
    // The result is that of exchange; *ok is written only by the callback, from whether the
    // response holds a fault.
    return exchange("createMeasurements", &ExternalUploader63ServiceBindingProxy::send_createMeasurements,
                    request, response, "ns3:createMeasurementsResponse", Timeouts::Upload,
                    [&] { *ok = response.fault == nullptr; });
}
