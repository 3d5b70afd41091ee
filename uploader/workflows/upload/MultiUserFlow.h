#pragma once

#include "workflows/association/ReplyGuard.h"
#include "workflows/upload/RecorderAccess.h"
#include "workflows/upload/UploadDialogs.h"
#include "workflows/upload/UploadServices.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct Assessment;
struct IbiDataElement;

// The single-device upload for a specialist, one recorder at a time, each for its own person:
// the reservation question, the person and assessment, the read, the recorder's statistics, the
// upload, the list of uploads, the erase, and then another recorder or the end. A sequence runs
// from uploadFromDevice to the one firing of the finished closure; a cycle is one recorder.
//
// The recorder is erased only after its upload succeeded, and only when the reader's erase box
// was ticked and the recorder is still the one that was read. Every step that cannot start (a
// service already busy, a check already running) ends the cycle as a failure instead of waiting
// for an answer that never comes.
class MultiUserFlow {
public:
    using Closure = std::function<void()>;

    struct Environment {
        UploadServices* services = nullptr;
        RecorderAccess* recorder = nullptr;
        UploadDialogs* dialogs = nullptr;
        // Whether "Load from another device..." first asks to connect the recorder.
        std::function<bool()> loadAskForDevice;
        std::function<void(bool)> storeAskForDevice;
        // Runs the call on the user-interface thread after the current handler has returned.
        std::function<void(Closure)> post;
    };

    // The window: its list of uploads and its two buttons.
    class View {
    public:
        virtual ~View() = default;
        virtual void clearUploads() = 0;
        virtual void addUploads(const std::vector<IbiDataElement>& logs, const QString& personName) = 0;
        // Shows the window without blocking when it is not shown yet.
        virtual void showWindow() = 0;
        virtual void hideWindow() = 0;
        // "Load from another device..." and "Close", off while a cycle runs.
        virtual void setButtonsEnabled(bool enabled) = 0;
    };

    explicit MultiUserFlow(View& view);
    ~MultiUserFlow();
    MultiUserFlow(const MultiUserFlow&) = delete;
    MultiUserFlow& operator=(const MultiUserFlow&) = delete;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // Fired once at the end of each sequence, after the handler that ended it.
    Closure onProcessFinished;

    // Starts a sequence for the recorder the caller found (1 first generation, 2 second); false,
    // and nothing happens, while a sequence runs.
    bool uploadFromDevice(int deviceType);
    // "Load from another device...": a new cycle, after the connect question unless switched off.
    void loadMore();
    // "Close" or the close box: the window hides and the sequence ends. False, and nothing
    // happens, while a cycle runs.
    bool close();

    bool sequenceRunning() const { return sequenceRunning_; }
    bool cycleRunning() const { return cycleRunning_; }

    bool uploaded() const { return uploaded_; }
    int deviceType() const { return deviceType_; }
    const QString& deviceName() const { return deviceName_; }
    const QString& personName() const { return personName_; }
    std::int64_t userId() const { return userId_; }
    std::int64_t assessmentId() const { return assessmentId_; }

    static const std::vector<QString>& statuses();

private:
    struct AssessmentsCall;
    struct UploadCall;

    // The step runs only while this flow exists.
    Closure guarded(Closure step) const;
    void reset();
    void freeAssessments();
    void beginCycle();
    void askAssociation();
    void onAssociationChosen(const UploadDialogs::Association& answer);
    void choosePerson();
    void getAssessments();
    void onAssessmentsReceived(AssessmentsCall& call);
    void beginDataTransfer();
    void onIbiDataTransferComplete();
    void sendDeviceStatistics();
    void uploadRriData(const std::shared_ptr<UploadCall>& call);
    void uploadRriDataSucceeded();
    void uploadRriDataFailed();
    void onWebServiceError();
    void endCycle();
    void finishProcess();
    void findDevice();
    void ibiDeviceSearchComplete();
    void callOnProcessFinished();

    View& view_;
    Environment environment_;
    bool sequenceRunning_ = false;
    bool cycleRunning_ = false;
    bool uploaded_ = false;
    int deviceType_ = 0;
    QString deviceName_;
    QString personName_;
    std::int64_t userId_ = 0;
    std::int64_t assessmentId_ = 0;
    std::vector<Assessment*> assessments_;
    ReplyGuard replies_;
};
