/*
 * Turns blocking service calls into operations that run one at a time on a worker thread and
 * report back through events. Each start method hands its arguments to startWorker, which keeps
 * copies of the caller's two events, starts the worker and enables the poll timer. onTimer later
 * collects the outcome, frees the worker and queues one of those events. The enabled timer doubles
 * as the busy flag, so initialize must run before a start can be accepted.
 */
#include "webservice/ThreadedWSApi.h"

#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/Timer.h"
#include "webservice/OperationWorkers.h"
#include "webservice/TDelayedEvent.h"
#include "webservice/WSApi.h"

#include <QtGlobal>
#include <thread>

ThreadedWSApi::ThreadedWSApi(WSApi& api) : api_(api) {}

ThreadedWSApi::~ThreadedWSApi() {
    finalize();
}

ThreadedWSApi& ThreadedWSApi::global() {
    // Built on first use, without a timer: starts return false until initialize has run.
    static ThreadedWSApi instance(WSApi::global());
    return instance;
}

void ThreadedWSApi::initialize() {
    timer_ = std::make_unique<vcl::Timer>(nullptr, pollIntervalMs);
    // An enabled timer means that an operation is running, so it must begin disabled or every
    // start would be refused.
    timer_->setEnabled(false);
    timer_->OnTimer = [this](QObject*) { onTimer(); };
    runningOperation_.reset();
}

void ThreadedWSApi::finalize() {
    timer_.reset();
    if (!runningOperation_)
        return;
    // The terminate request comes first: the worker checks it before another attempt, so the
    // broken connection does not merely lead to a retry.
    runningOperation_->terminate();
    api_.abortRunningCall();
    // Returns only when no read or write of the caller's objects is in progress, so they may be
    // freed after finalize even if the worker outlives it.
    runningOperation_->leaveCaller();
    const auto deadline = std::chrono::steady_clock::now() + finalizeWait_;
    while (!runningOperation_->finished() && std::chrono::steady_clock::now() < deadline) {
        // Repeated about every 10 ms, since the worker may reach its connection only after an
        // earlier abort. With a wait of zero the loop is skipped and the abort above is the only
        // one.
        api_.abortRunningCall();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (runningOperation_->finished()) {
        runningOperation_.reset();
        return;
    }
    // It owns what it still uses and touches nothing of the caller's: it ends on its own.
    qWarning("Web service: an operation is still running at exit");
    // Gives up ownership, so destroying the front does not touch the worker that still runs.
    vcl::Thread::letGo(runningOperation_.release());
}

bool ThreadedWSApi::busy() const {
    // False before initialize and after finalize, and already false when the success or failure
    // event runs, so that handler may start the next operation.
    return timer_ && timer_->enabled();
}

// Once the program's end was requested no operation starts.
template <class Worker, class... Args> bool ThreadedWSApi::startWorker(Args... args) {
    // Checked before anything is written, so a refused start leaves the running operation and its
    // events alone.
    if (!timer_ || timer_->enabled() || vcl::programEndRequested())
        return false;
    // Copied before the worker starts; later writes to onSuccess or onFailure reach only the next
    // accepted start.
    acceptedSuccess_ = onSuccess;
    acceptedFailure_ = onFailure;
    runningOperation_.reset(new Worker(api_, args...));
    runningOperation_->start();
    timer_->setEnabled(true);
    return true;
}

void ThreadedWSApi::onTimer() {
    if (!runningOperation_)
        return;
    const int status = runningOperation_->status();
    // Still idle or running: the next tick looks again, so an outcome may be noticed about 100 ms
    // late.
    if (status != vcl::Thread::Done && status != vcl::Thread::Failed)
        return;
    timer_->setEnabled(false);
    // Copied while the worker still exists, because the next line destroys it. A success clears
    // the cause left by an earlier failure.
    lastFailure_ = status == vcl::Thread::Failed ? runningOperation_->failure() : ServiceFailure();
    runningOperation_.reset();
    if (status == vcl::Thread::Done)
        fireSuccess();
    else
        fireFailure();
}

void ThreadedWSApi::fireSuccess() {
    fire(acceptedSuccess_);
}

void ThreadedWSApi::fireFailure() {
    fire(acceptedFailure_);
}

// Posting instead of calling lets onTimer return before the caller's handler runs, so that handler
// may even finalize the front and destroy the timer.
void ThreadedWSApi::fire(const vcl::NotifyEvent& event) {
    // Created suspended because OnEvent must be set before the start; the object deletes itself
    // after the call, so nothing frees it here.
    auto* delayed = new TDelayedEvent(true);
    delayed->OnEvent = event;
    delayed->start();
}

bool ThreadedWSApi::isAccountValid(QString* status) {
    return startWorker<ThreadIsAccountValid>(status);
}

bool ThreadedWSApi::checkVersion(const QString* clientProduct, const QString* clientVersion, QString* status,
                                 QString* updateUrl) {
    return startWorker<ThreadCheckVersion>(clientProduct, clientVersion, status, updateUrl);
}

bool ThreadedWSApi::uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                                  const QString* deviceName, int majorVersion, int minorVersion,
                                  const std::vector<IbiDataElement>* logs, bool acceptFault) {
    return startWorker<ThreadUploadRriData>(userId, assessmentId, deviceName, majorVersion, minorVersion,
                                            logs, acceptFault);
}

bool ThreadedWSApi::getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset) {
    return startWorker<ThreadGetUserInfo>(account, serverTime, timeZoneOffset);
}

bool ThreadedWSApi::setUserInfo(const UserAccount* account, const QString* newUserName,
                                const QString* newPassword, bool* ok) {
    return startWorker<ThreadSetUserInfo>(account, newUserName, newPassword, ok);
}

bool ThreadedWSApi::getUsers(const QString* firstName, const QString* lastName, const QString* username,
                             const QString* emailAddress, bool onlyPro, const TDateTime* birthDate,
                             std::vector<User*>* users) {
    return startWorker<ThreadGetUsers>(firstName, lastName, username, emailAddress, onlyPro, birthDate,
                                       users);
}

bool ThreadedWSApi::getMeasurementHeaders(std::int64_t userId, const std::int64_t* assessmentId,
                                          bool includeEdited, std::vector<RriHeader*>* headers) {
    // userId and includeEdited travel by value and may change at once; assessmentId and headers
    // are handed over as pointers.
    return startWorker<ThreadGetMeasurementHeaders>(userId, assessmentId, includeEdited, headers);
}

bool ThreadedWSApi::getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                                   const std::vector<QString>* statuses,
                                   std::vector<Assessment*>* assessments) {
    return startWorker<ThreadGetAssessments>(userId, groupAssessmentId, statuses, assessments);
}

bool ThreadedWSApi::getAssessment(const std::int64_t* assessmentId, Assessment* assessment) {
    return startWorker<ThreadGetAssessment>(assessmentId, assessment);
}

bool ThreadedWSApi::updateUser(const User* user, std::int64_t* newUserId, bool* ok) {
    return startWorker<ThreadUpdateUser>(user, newUserId, ok);
}

bool ThreadedWSApi::setAssessmentMeasurements(const std::int64_t* assessmentId,
                                              const std::vector<std::int64_t>* measurementIds) {
    return startWorker<ThreadSetAssessmentMeasurements>(assessmentId, measurementIds);
}

bool ThreadedWSApi::getUsersWithOpenAssessments(const QString* firstName, const QString* lastName,
                                                const QString* emailAddress, const QString* personId,
                                                std::vector<User*>* users) {
    return startWorker<ThreadGetUsersWithOpenAssessments>(firstName, lastName, emailAddress, personId, users);
}

bool ThreadedWSApi::getGroupAssessments(const bool* includeComplete, const std::int64_t* groupAssessmentId,
                                        std::vector<GroupAssessment*>* groups) {
    return startWorker<ThreadGetGroupAssessments>(includeComplete, groupAssessmentId, groups);
}

bool ThreadedWSApi::resendPassword(const QString* username, QString* result) {
    return startWorker<ThreadResendPassword>(username, result);
}

bool ThreadedWSApi::getTimeZoneNames(int timeZoneOffset, std::vector<QString>* names) {
    return startWorker<ThreadGetTimeZoneNames>(timeZoneOffset, names);
}

bool ThreadedWSApi::getReservees(const std::vector<QString>* deviceNames,
                                 std::vector<ReserveeDevice*>* reservees) {
    return startWorker<ThreadGetReservees>(deviceNames, reservees);
}

bool ThreadedWSApi::setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName) {
    return startWorker<ThreadSetAssessmentDevice>(assessmentId, deviceName);
}

bool ThreadedWSApi::setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                            const std::int64_t* totalDuration) {
    return startWorker<ThreadSetSomeDeviceStatistics>(deviceName, measurementCount, totalDuration);
}

bool ThreadedWSApi::setPersonalInfo(std::int64_t userId, const PersonalInfo* info) {
    return startWorker<ThreadSetPersonalInfo>(userId, info);
}

bool ThreadedWSApi::createJournalMarkers(const std::int64_t* userId,
                                         const std::vector<JournalMarker*>* markers,
                                         const std::vector<JournalNote*>* notes) {
    // Only the pointers are copied here, so the marker and note objects inside the vectors must
    // stay alive as long as the vectors themselves.
    return startWorker<ThreadCreateJournalMarkers>(userId, markers, notes);
}
