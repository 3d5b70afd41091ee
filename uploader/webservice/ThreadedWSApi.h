#pragma once

#include "platform/core/DateTime.h"
#include "platform/vcl/Events.h"
#include "platform/vcl/Thread.h"
#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class ThreadOperation;
class WSApi;
struct IbiDataElement;
struct JournalMarker;
struct JournalNote;
struct PersonalInfo;
namespace vcl {
class Timer;
}

// The asynchronous front of the service facade: runs one operation at a time on a worker thread,
// polls it every 100 ms on the user-interface thread and posts the caller's success or failure
// event through a TDelayedEvent once the worker has ended.
//
// A start method returns false, and changes nothing, while another operation runs. The events
// in force when a start is accepted are the ones that operation reports to: writing onSuccess or
// onFailure afterwards (for a start that is then refused) never redirects it. Every accepted start
// gets exactly one event unless the front is finalised first. Pointer arguments must stay alive
// and untouched until the event, or until finalize has returned.
class ThreadedWSApi {
public:
    static constexpr int pollIntervalMs = 100;
    // How long finalize waits for a running worker once its connection is broken.
    static constexpr std::chrono::milliseconds defaultFinalizeWait = std::chrono::seconds(5);

    explicit ThreadedWSApi(WSApi& api);
    ~ThreadedWSApi();
    ThreadedWSApi(const ThreadedWSApi&) = delete;
    ThreadedWSApi& operator=(const ThreadedWSApi&) = delete;

    // The program-wide front over WSApi::global().
    static ThreadedWSApi& global();

    // User-interface thread: the timer, no operation.
    void initialize();
    // Stops the timer, asks a running worker to stop, breaks its connection, takes from it the
    // caller's objects (an answer arriving later is dropped) and waits for it a bounded time; a
    // worker that has not ended by then ends on its own. Posts nothing. Call it before
    // WSApi::finalize.
    void finalize();

    bool busy() const;
    // Test seam: a shorter wait for the worker in finalize (zero: break its connection once).
    void setFinalizeWaitForTests(std::chrono::milliseconds wait) { finalizeWait_ = wait; }
    // Why the last operation that reported failure failed (user-interface thread).
    const ServiceFailure& lastFailure() const { return lastFailure_; }

    vcl::NotifyEvent onSuccess;
    vcl::NotifyEvent onFailure;

    bool isAccountValid(QString* status);
    bool checkVersion(const QString* clientProduct, const QString* clientVersion, QString* status,
                      QString* updateUrl);
    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, bool acceptFault);
    bool getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset);
    bool setUserInfo(const UserAccount* account, const QString* newUserName, const QString* newPassword,
                     bool* ok);
    bool getUsers(const QString* firstName, const QString* lastName, const QString* username,
                  const QString* emailAddress, bool onlyPro, const TDateTime* birthDate,
                  std::vector<User*>* users);
    bool getMeasurementHeaders(std::int64_t userId, const std::int64_t* assessmentId, bool includeEdited,
                               std::vector<RriHeader*>* headers);
    bool getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                        const std::vector<QString>* statuses, std::vector<Assessment*>* assessments);
    bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment);
    bool updateUser(const User* user, std::int64_t* newUserId, bool* ok);
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info);
    bool setAssessmentMeasurements(const std::int64_t* assessmentId,
                                   const std::vector<std::int64_t>* measurementIds);
    bool getUsersWithOpenAssessments(const QString* firstName, const QString* lastName,
                                     const QString* emailAddress, const QString* personId,
                                     std::vector<User*>* users);
    bool createJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                              const std::vector<JournalNote*>* notes);
    bool getGroupAssessments(const bool* includeComplete, const std::int64_t* groupAssessmentId,
                             std::vector<GroupAssessment*>* groups);
    bool resendPassword(const QString* username, QString* result);
    bool getTimeZoneNames(int timeZoneOffset, std::vector<QString>* names);
    bool getReservees(const std::vector<QString>* deviceNames, std::vector<ReserveeDevice*>* reservees);
    bool setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName);
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration);

private:
    template <class Worker, class... Args> bool startWorker(Args... args);
    void onTimer();
    void fireSuccess();
    void fireFailure();
    static void fire(const vcl::NotifyEvent& event);

    WSApi& api_;
    std::unique_ptr<vcl::Timer> timer_;
    vcl::ThreadPtr<ThreadOperation> runningOperation_;
    vcl::NotifyEvent acceptedSuccess_;
    vcl::NotifyEvent acceptedFailure_;
    ServiceFailure lastFailure_;
    std::chrono::milliseconds finalizeWait_ = defaultFinalizeWait;
};
