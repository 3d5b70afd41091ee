#pragma once

#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The service calls of the assessment and association windows. Each start takes its own two
// continuations and returns whether it was accepted: a start made while another service operation
// runs is refused, starts nothing and is followed by no continuation. After an accepted start
// exactly one continuation runs later on the user-interface thread (onSuccess when the call went
// through, onFailure when it failed after its retries); the objects passed by pointer stay in use
// until then. Lists are appended to with records allocated with new, which the caller deletes.
class AssociationServices {
public:
    using Continuation = std::function<void()>;

    virtual ~AssociationServices() = default;

    // Every specialist of the service (a person search for professionals only, without criteria).
    virtual bool getPersonnel(std::vector<User*>* personnel, Continuation onSuccess,
                              Continuation onFailure) = 0;
    // The reservations of the named recorders, in the service's order.
    virtual bool getReservees(const std::vector<QString>* deviceNames,
                              std::vector<ReserveeDevice*>* reservees, Continuation onSuccess,
                              Continuation onFailure) = 0;
    virtual bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment,
                               Continuation onSuccess, Continuation onFailure) = 0;
    // Makes the listed measurements the assessment's measurements.
    virtual bool setAssessmentMeasurements(const std::int64_t* assessmentId,
                                           const std::vector<std::int64_t>* measurementIds,
                                           Continuation onSuccess, Continuation onFailure) = 0;

    // Why the last call that ended in onFailure failed; kind Unknown when nothing is known.
    virtual ServiceFailure lastFailure() const { return {}; }
};
