#pragma once

#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Device preparation: the service calls of the preparation windows. Each start takes its own two
// continuations and returns whether it was accepted: a start made while another service operation
// runs is refused, starts nothing and is followed by no continuation. After an accepted start
// exactly one continuation runs later on the user-interface thread; the objects passed by pointer
// stay in use until then. Lists are appended to with records allocated with new, which the caller
// deletes.
class PreparationServices {
public:
    using Continuation = std::function<void()>;

    virtual ~PreparationServices() = default;

    // Every specialist of the service (a person search for professionals only, without criteria).
    virtual bool getPersonnel(std::vector<User*>* personnel, Continuation onSuccess,
                              Continuation onFailure) = 0;
    // Persons with open assessments; empty criteria are left out of the request.
    virtual bool getUsersWithOpenAssessments(const QString* firstName, const QString* lastName,
                                             const QString* email, const QString* personId,
                                             std::vector<User*>* users, Continuation onSuccess,
                                             Continuation onFailure) = 0;
    // Complete groups only with includeComplete pointing at true; null leaves the element out.
    virtual bool getGroupAssessments(const bool* includeComplete, std::vector<GroupAssessment*>* groups,
                                     Continuation onSuccess, Continuation onFailure) = 0;
    virtual bool getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                                const std::vector<QString>* statuses, std::vector<Assessment*>* assessments,
                                Continuation onSuccess, Continuation onFailure) = 0;
    virtual bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment,
                               Continuation onSuccess, Continuation onFailure) = 0;
    // Reserves the recorder for the assessment.
    virtual bool setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName,
                                     Continuation onSuccess, Continuation onFailure) = 0;
    virtual bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                         const std::int64_t* totalDuration, Continuation onSuccess,
                                         Continuation onFailure) = 0;

    // Why the last call that ended in onFailure failed; kind Unknown when nothing is known.
    virtual ServiceFailure lastFailure() const { return {}; }
};
