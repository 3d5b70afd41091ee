/*
 * Implements the preparation windows' service interface by handing every call to one
 * ThreadedWSApi. Each starter returns a bool at once and delivers its end through one of two
 * continuations, while lastFailure asks the front for the reason of a failure. The object holds
 * nothing but a reference to that front.
 */
#pragma once

#include "workflows/preparation/PreparationServices.h"

// A forward declaration is enough, since only a reference is kept and the calls are made in the
// source file.
class ThreadedWSApi;

// Device preparation: the preparation windows' service calls on the program's asynchronous front.
class ThreadedPreparationServices : public PreparationServices {
public:
    // Takes the front without owning it, so the front must outlive this object. A test can pass a
    // front of its own here instead of the program's.
    explicit ThreadedPreparationServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedPreparationServices& global();

    bool getPersonnel(std::vector<User*>* personnel, Continuation onSuccess, Continuation onFailure) override;
    bool getUsersWithOpenAssessments(const QString* firstName, const QString* lastName, const QString* email,
                                     const QString* personId, std::vector<User*>* users,
                                     Continuation onSuccess, Continuation onFailure) override;
    bool getGroupAssessments(const bool* includeComplete, std::vector<GroupAssessment*>* groups,
                             Continuation onSuccess, Continuation onFailure) override;
    bool getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                        const std::vector<QString>* statuses, std::vector<Assessment*>* assessments,
                        Continuation onSuccess, Continuation onFailure) override;
    bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment, Continuation onSuccess,
                       Continuation onFailure) override;
    bool setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName,
                             Continuation onSuccess, Continuation onFailure) override;
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration, Continuation onSuccess,
                                 Continuation onFailure) override;

    ServiceFailure lastFailure() const override;

private:
    // Being a reference, it is bound once in the constructor and cannot be changed to another
    // front later.
    ThreadedWSApi& front_;
};
