/*
 * Implements the upload's service interface on top of one front, which is held by reference and
 * receives the calls; global() gives the shared instance, while the constructor binds whichever
 * front it is given.
 */
#pragma once

#include "workflows/upload/UploadServices.h"

class ThreadedWSApi;

// The single-device upload's service calls through the program's asynchronous front.
class ThreadedUploadServices : public UploadServices {
public:
    // The front must outlive this object, since only a reference is kept.
    explicit ThreadedUploadServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedUploadServices& global();

    bool getAssessments(const std::int64_t* userId, const std::vector<QString>* statuses,
                        std::vector<Assessment*>* assessments, Continuation onSuccess,
                        Continuation onFailure) override;
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration, Continuation onSuccess,
                                 Continuation onFailure) override;
    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                       Continuation onFailure) override;

private:
    // Not owned. A reference can't be bound anew, so the class has no copy assignment.
    ThreadedWSApi& front_;
};
