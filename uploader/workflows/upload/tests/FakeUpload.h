/*
 * Replaces the view, recorder, services and dialogs around MultiUserFlow with fakes that share one
 * UploadWorld by reference. A test fills in the script, starts the flow and calls drain(); the
 * fakes take their answers from the script, append a text to events and queue their continuations
 * in pending. Nothing queued runs inside the call that queued it, so a test can check the state in
 * between. Row count, button state and the progress flag are kept as plain values and leave no
 * event.
 */
#pragma once

#include "records/IbiDataElement.h"
#include "webservice/ServerRecords.h"
#include "workflows/upload/MultiUserFlow.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Everything the single-device upload meets, scripted, with one log of what happened in order.
// Continuations are queued and run by drain(), as the event loop would run them later.
struct UploadWorld {
    // The defaults describe a complete upload: person 12 without assessments, a second-generation
    // recorder with 2 logs, counts of 40 and 7200 for the statistics, and a successful erase. A
    // test changes only what its case is about.
    struct Script {
        UploadDialogs::Association association{UploadChoice::ChoosePerson, 0, 0, {}};
        std::optional<UploadDialogs::Person> person = UploadDialogs::Person{12, QStringLiteral("Carl")};
        int assessmentCount = 0;
        bool associateWithAssessment = false;
        // Empty stands for a cancelled selection.
        std::optional<std::int64_t> chosenAssessment;
        bool assessmentsFail = false;
        bool headersFail = false;
        bool statisticsFail = false;
        bool uploadFail = false;
        // The service refuses starts of this operation as if another call ran.
        std::string busyOperation;
        // The tests use 1 for a reading ended with OK, 0 for a failed one and 2 for a cancelled
        // one.
        int transferResult = 1;
        int logCount = 2;
        int generation = 2;
        int lifetimeMeasurements = 40;
        int usageSeconds = 7200;
        bool eraseBox = true;
        bool eraseSucceeds = true;
        // Answers to the another-recorder question, in order; No once they run out.
        std::deque<bool> anotherRecorder;
        // Each find() takes one outcome from the front; once the list is empty, a search finds no
        // device.
        std::deque<DeviceSearchOutcome> searches;
        bool askForDevice = true;
        UploadDialogs::ConnectAnswer connect{true, false};
    };

    Script script;
    std::vector<std::string> events;
    std::deque<std::function<void()>> pending;
    bool buttonsEnabled = true;
    bool windowShown = false;
    int gridRows = 0;
    // Stays empty until the flow stores the setting, so a test can tell "stored false" from "never
    // stored".
    std::optional<bool> storedAskForDevice;

    // What the last upload and statistics requests carried.
    std::int64_t uploadedUserId = -1;
    // Empty when the upload was given a null assessment pointer.
    std::optional<std::int64_t> uploadedAssessmentId;
    QString uploadedDeviceName;
    int uploadedMajor = 0, uploadedMinor = 0;
    int statisticsCount = 0;
    std::int64_t statisticsUsage = 0;

    // Runs calls in the order they were queued, including those queued by the calls it runs, and
    // returns only when none is left.
    void drain() {
        while (!pending.empty()) {
            // The call is moved out and removed before it runs, because it may itself append to
            // the queue.
            auto next = std::move(pending.front());
            pending.pop_front();
            next();
        }
    }
    void later(std::function<void()> call) { pending.push_back(std::move(call)); }
    void log(std::string event) { events.push_back(std::move(event)); }
    bool busy(const char* operation) const { return script.busyOperation == operation; }
};

class FakeView : public MultiUserFlow::View {
public:
    explicit FakeView(UploadWorld& world) : w(world) {}
    // Leaves no event, so a test sees the clearing only in gridRows.
    void clearUploads() override { w.gridRows = 0; }
    void addUploads(const std::vector<IbiDataElement>& logs, const QString& personName) override {
        w.gridRows += static_cast<int>(logs.size());
        w.log("grid " + personName.toStdString());
    }
    void showWindow() override {
        // Only the change from hidden to shown is logged; showing a window that is already open
        // adds no event, which keeps the later cycles' event lists free of it.
        if (!w.windowShown)
            w.log("show window");
        w.windowShown = true;
    }
    void hideWindow() override {
        w.log("hide window");
        w.windowShown = false;
    }
    void setButtonsEnabled(bool enabled) override { w.buttonsEnabled = enabled; }

private:
    UploadWorld& w;
};

// A recorder whose properties come from the script at the moment they are asked. The first
// generation reports -1 for versions, usage and lifetime count, while the serial number depends
// only on whether a recorder is selected.
class FakeRecorder : public RecorderAccess {
public:
    explicit FakeRecorder(UploadWorld& world) : w(world) {}
    void reset() override { selected_ = false; }
    QString deviceTypeName() const override {
        return w.script.generation == 1 ? QStringLiteral("Havelmoor Hartwatch")
                                        : QStringLiteral("Havelmoor Hartwatch 2");
    }
    QString deviceSerial() const override {
        return selected_ ? QStringLiteral("HW2-0042") : QStringLiteral("-");
    }
    int majorVersion() const override { return w.script.generation == 2 ? 1 : -1; }
    int minorVersion() const override { return w.script.generation == 2 ? 25 : -1; }
    int usageSeconds() const override { return w.script.generation == 2 ? w.script.usageSeconds : -1; }
    int lifetimeMeasurements() const override {
        return w.script.generation == 2 ? w.script.lifetimeMeasurements : -1;
    }
    void find(int deviceType, Continuation onComplete) override {
        w.log("find " + std::to_string(deviceType));
        // The outcome is fixed here, before the continuation is queued, so searchOutcome() already
        // has its answer when the continuation asks for it.
        outcome_ = NoDeviceFound;
        if (!w.script.searches.empty()) {
            outcome_ = w.script.searches.front();
            w.script.searches.pop_front();
        }
        // A failed search and one without measurements also leave a recorder selected; only
        // NoDeviceFound clears it.
        selected_ = outcome_ != NoDeviceFound;
        w.later(std::move(onComplete));
    }
    DeviceSearchOutcome searchOutcome() const override { return outcome_; }
    void transferData(std::int64_t userId, const QString& personName, Continuation onComplete,
                      Continuation onFailed) override {
        w.log("read for " + std::to_string(userId) + " " + personName.toStdString());
        // The logs are filled even when the script makes the header request fail, so a flow that
        // ignored the failure would find something to upload and show it in the events.
        logs_.assign(static_cast<std::size_t>(w.script.logCount), IbiDataElement());
        w.later(w.script.headersFail ? std::move(onFailed) : std::move(onComplete));
    }
    int transferResult() const override { return w.script.transferResult; }
    const std::vector<IbiDataElement>* results() const override { return selected_ ? &logs_ : nullptr; }
    bool eraseRequested() const override { return w.script.eraseBox; }
    bool deleteLogs() override {
        w.log(w.script.eraseSucceeds ? "erase" : "erase refused");
        return w.script.eraseSucceeds;
    }

    // Public and true from the start, so a test can begin an upload without a search and can
    // select the recorder again between cases.
    bool selected_ = true;

private:
    UploadWorld& w;
    DeviceSearchOutcome outcome_ = MeasurementsFound;
    std::vector<IbiDataElement> logs_;
};

// Service calls that are accepted or refused at once and answered later. A refused start returns
// before logging or queueing anything, as the interface demands, so it leaves neither an event nor
// a continuation.
class FakeServices : public UploadServices {
public:
    explicit FakeServices(UploadWorld& world) : w(world) {}
    bool getAssessments(const std::int64_t* userId, const std::vector<QString>* statuses,
                        std::vector<Assessment*>* assessments, Continuation onSuccess,
                        Continuation onFailure) override {
        if (w.busy("getAssessments"))
            return false;
        w.log("assessments of " + std::to_string(*userId));
        statuses_ = *statuses;
        // The ids count up from 300, so three assessments get 300, 301 and 302. The records are
        // allocated here and deleted by the caller; they are added even when the request is
        // scripted to fail.
        for (int i = 0; i < w.script.assessmentCount; ++i) {
            assessments->push_back(new Assessment);
            assessments->back()->assessmentId = 300 + i;
        }
        // Exactly one of the two continuations is queued.
        w.later(w.script.assessmentsFail ? std::move(onFailure) : std::move(onSuccess));
        return true;
    }
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration, Continuation onSuccess,
                                 Continuation onFailure) override {
        if (w.busy("setSomeDeviceStatistics"))
            return false;
        w.log("statistics " + deviceName->toStdString());
        // The values are copied during the call, so the checks do not depend on the caller's
        // objects after the flow has moved on.
        w.statisticsCount = *measurementCount;
        w.statisticsUsage = *totalDuration;
        w.later(w.script.statisticsFail ? std::move(onFailure) : std::move(onSuccess));
        return true;
    }
    bool uploadRriData(const std::int64_t* userId, const std::int64_t* assessmentId,
                       const QString* deviceName, int majorVersion, int minorVersion,
                       const std::vector<IbiDataElement>* logs, Continuation onSuccess,
                       Continuation onFailure) override {
        if (w.busy("uploadRriData"))
            return false;
        w.log("upload " + std::to_string(logs ? logs->size() : 0));
        w.uploadedUserId = *userId;
        // The pointer may be null, which means an upload without an assessment.
        w.uploadedAssessmentId = assessmentId ? std::optional<std::int64_t>(*assessmentId) : std::nullopt;
        w.uploadedDeviceName = *deviceName;
        w.uploadedMajor = majorVersion;
        w.uploadedMinor = minorVersion;
        w.later(w.script.uploadFail ? std::move(onFailure) : std::move(onSuccess));
        return true;
    }

    // Kept here and not in the world, so it survives the world being replaced between cases and
    // holds the statuses of the last accepted request.
    std::vector<QString> statuses_;

private:
    UploadWorld& w;
};

class FakeDialogs : public UploadDialogs {
public:
    explicit FakeDialogs(UploadWorld& world) : w(world) {}
    bool checkReservation(const QString& deviceName,
                          std::function<void(const Association&)> onComplete) override {
        w.log("association " + deviceName.toStdString());
        // The association is read when the call runs, not when it is queued, so a script changed
        // before drain() still takes effect. The call holds this object's address, so the fake
        // must outlive the queue's use.
        w.later([this, onComplete] { onComplete(w.script.association); });
        return true;
    }
    std::optional<Person> choosePerson() override {
        w.log("person");
        return w.script.person;
    }
    bool askAssociateWithAssessment() override {
        w.log("associate?");
        return w.script.associateWithAssessment;
    }
    std::optional<std::int64_t> chooseAssessment(std::vector<Assessment*>& assessments) override {
        w.log("choose assessment of " + std::to_string(assessments.size()));
        return w.script.chosenAssessment;
    }
    bool askAnotherRecorder() override {
        w.log("another?");
        // With no scripted answer left the reply is No, which lets a sequence end instead of
        // asking forever.
        if (w.script.anotherRecorder.empty())
            return false;
        const bool yes = w.script.anotherRecorder.front();
        w.script.anotherRecorder.pop_front();
        return yes;
    }
    ConnectAnswer askConnectDevice() override {
        w.log("connect?");
        return w.script.connect;
    }
    void showDeviceMessage(const QString&, DeviceSearchOutcome outcome) override {
        w.log("device message " + std::to_string(outcome));
    }
    void showUploadCompleted() override { w.log("completed"); }
    void showWebServiceError() override { w.log("service error"); }
    void showNothingLoadedNothingErased() override { w.log("nothing loaded, nothing erased"); }
    void showUploadProgress() override { progressShown = true; }
    void closeProgress() override { progressShown = false; }

    // A flag instead of an event, so tests can check that the window is closed at the end without
    // listing each opening.
    bool progressShown = false;

private:
    UploadWorld& w;
};
