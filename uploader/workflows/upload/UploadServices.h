#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct Assessment;
struct IbiDataElement;

// The service calls of the single-device upload. Each start takes its own two continuations and
// returns whether it was accepted: a start made while another service operation runs is refused,
// starts nothing and is followed by no continuation. After an accepted start exactly one
// continuation runs later on the user-interface thread; the objects passed by pointer stay in use
// until then.
class UploadServices {
public:
    using Continuation = std::function<void()>;

    virtual ~UploadServices() = default;

    // Appends one new record (the caller deletes it) per assessment of the person in one of the
    // statuses.
    virtual bool getAssessments(const std::int64_t* userId, const std::vector<QString>* statuses,
                                std::vector<Assessment*>* assessments, Continuation onSuccess,
                                Continuation onFailure) = 0;
    virtual bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                         const std::int64_t* totalDuration, Continuation onSuccess,
                                         Continuation onFailure) = 0;
    // One measurement per log; a fault in the answer is a failure. An upload that reached the
    // service is never sent again.
    virtual bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                               const QString* deviceName, int majorVersion, int minorVersion,
                               const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                               Continuation onFailure) = 0;
};
