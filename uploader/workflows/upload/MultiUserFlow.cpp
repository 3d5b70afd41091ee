/*
 * Runs the upload as a chain of short steps, where each asynchronous request names the step that
 * continues it. A cycle goes from the association question through the transfer, the statistics
 * and the upload, and leaves through finishProcess, which either shows the window, searches for
 * another recorder or ends the sequence. The chosen person and assessment are kept in members
 * between steps, while request arguments live in shared call objects. Two flags guard the entry
 * points: one for the whole sequence, one for the current cycle.
 */
#include "workflows/upload/MultiUserFlow.h"

#include "records/IbiDataElement.h"
#include "webservice/ServerRecords.h"

#include <optional>

// What one assessments request writes into; it lives as long as its continuations.
struct MultiUserFlow::AssessmentsCall {
    // The service is given pointers to these fields, so they must stay at the same address until
    // the reply has been handled.
    std::int64_t userId = 0;
    std::vector<Assessment*> received;
    // Frees records that were received but never taken over by the flow; after a normal reply the
    // vector is empty and nothing is deleted.
    ~AssessmentsCall() {
        for (Assessment* assessment : received)
            delete assessment;
    }
};

// The arguments of the statistics and upload requests of one cycle; they live as long as the
// requests' continuations.
struct MultiUserFlow::UploadCall {
    QString deviceName;
    int lifetimeMeasurementCount = 0;
    std::int64_t usageSeconds = 0;
    std::int64_t userId = 0;
    // Stays empty when no assessment was chosen, and the upload then passes a null pointer.
    std::optional<std::int64_t> assessmentId;
};

MultiUserFlow::MultiUserFlow(View& view) : view_(view) {}

MultiUserFlow::~MultiUserFlow() {
    freeAssessments();
}

const std::vector<QString>& MultiUserFlow::statuses() {
    static const std::vector<QString> asked{QStringLiteral("None"), QStringLiteral("Some")};
    return asked;
}

MultiUserFlow::Closure MultiUserFlow::guarded(Closure step) const {
    // The int is only a placeholder, because bind wants a shared object to hand to the step and
    // these steps need none.
    return replies_.bind(std::make_shared<int>(0), [step = std::move(step)](int&) { step(); });
}

bool MultiUserFlow::uploadFromDevice(int deviceType) {
    if (sequenceRunning_)
        return false;
    // Clears only the flow's own state. The recorder is left alone, since the caller has already
    // found it and askAssociation reads its serial next.
    reset();
    deviceType_ = deviceType;
    sequenceRunning_ = true;
    beginCycle();
    askAssociation();
    return true;
}

void MultiUserFlow::reset() {
    uploaded_ = false;
    view_.clearUploads();
    freeAssessments();
    userId_ = 0;
    assessmentId_ = 0;
}

void MultiUserFlow::freeAssessments() {
    for (Assessment* assessment : assessments_)
        delete assessment;
    assessments_.clear();
}

void MultiUserFlow::beginCycle() {
    cycleRunning_ = true;
    view_.setButtonsEnabled(false);
}

void MultiUserFlow::askAssociation() {
    // The answer object is shared by the dialog's callback and the bound step: the callback copies
    // the reply into it first, then the step reads it.
    auto answer = std::make_shared<UploadDialogs::Association>();
    auto step = replies_.bind(answer, [this](UploadDialogs::Association& a) { onAssociationChosen(a); });
    const bool started = environment_.dialogs->checkReservation(
        environment_.recorder->deviceSerial(), [answer, step](const UploadDialogs::Association& a) {
            *answer = a;
            step();
        });
    // Without this the cycle flag would stay set and the buttons disabled, as no answer will
    // arrive.
    if (!started)
        endCycle();
}

void MultiUserFlow::onAssociationChosen(const UploadDialogs::Association& answer) {
    switch (answer.choice) {
    case UploadChoice::ChoosePerson:
        choosePerson();
        return;
    case UploadChoice::UploadAsPrepared:
        // A prepared upload brings its person and assessment along, so the person and assessment
        // questions are skipped.
        userId_ = answer.userId;
        personName_ = answer.personName;
        assessmentId_ = answer.assessmentId;
        beginDataTransfer();
        return;
    case UploadChoice::Cancel:
        break;
    }
    endCycle();
}

void MultiUserFlow::choosePerson() {
    const std::optional<UploadDialogs::Person> person = environment_.dialogs->choosePerson();
    if (!person) {
        endCycle();
        return;
    }
    userId_ = person->userId;
    personName_ = person->displayName;
    // Drops an assessment left from an earlier recorder of the same sequence; the steps that
    // follow set it again only if one is picked.
    assessmentId_ = 0;
    getAssessments();
}

void MultiUserFlow::getAssessments() {
    freeAssessments();
    auto call = std::make_shared<AssessmentsCall>();
    call->userId = userId_;
    const bool started = environment_.services->getAssessments(
        &call->userId, &statuses(), &call->received,
        replies_.bind(call, [this](AssessmentsCall& c) { onAssessmentsReceived(c); }),
        guarded([this] { onWebServiceError(); }));
    if (!started)
        onWebServiceError();
}

void MultiUserFlow::onAssessmentsReceived(AssessmentsCall& call) {
    // Ownership of the records moves to the flow here; clearing the source keeps the call's
    // destructor from deleting them a second time.
    assessments_ = std::move(call.received);
    call.received.clear();
    if (assessments_.empty()) {
        beginDataTransfer();
        return;
    }
    // Declining still uploads, with assessmentId_ left at 0.
    if (!environment_.dialogs->askAssociateWithAssessment()) {
        beginDataTransfer();
        return;
    }
    // A single assessment needs no further question and is taken directly.
    if (assessments_.size() == 1) {
        assessmentId_ = assessments_.front()->assessmentId;
        beginDataTransfer();
        return;
    }
    const std::optional<std::int64_t> chosen = environment_.dialogs->chooseAssessment(assessments_);
    // Cancelling the choice abandons this recorder's cycle, unlike declining the association
    // above.
    if (!chosen) {
        endCycle();
        return;
    }
    assessmentId_ = *chosen;
    beginDataTransfer();
}

void MultiUserFlow::beginDataTransfer() {
    environment_.recorder->transferData(userId_, personName_,
                                        guarded([this] { onIbiDataTransferComplete(); }),
                                        guarded([this] { onWebServiceError(); }));
}

void MultiUserFlow::onIbiDataTransferComplete() {
    RecorderAccess& recorder = *environment_.recorder;
    switch (recorder.transferResult()) {
    case 0:
        environment_.dialogs->showDeviceMessage(recorder.deviceTypeName(), SearchFailed);
        break;
    case 1: {
        const std::vector<IbiDataElement>* logs = recorder.results();
        if (logs && !logs->empty()) {
            // Returns without endCycle, because the cycle goes on in the replies of the requests
            // and the recorder's logs are still needed.
            sendDeviceStatistics();
            return;
        }
        // Nothing was chosen, so nothing is stored anywhere: the recorder keeps its logs.
        if (recorder.eraseRequested())
            environment_.dialogs->showNothingLoadedNothingErased();
        break;
    }
    default:
        break;
    }
    endCycle();
}

void MultiUserFlow::sendDeviceStatistics() {
    RecorderAccess& recorder = *environment_.recorder;
    environment_.dialogs->showUploadProgress();
    deviceName_ = recorder.deviceSerial();
    auto call = std::make_shared<UploadCall>();
    call->deviceName = deviceName_;
    call->lifetimeMeasurementCount = recorder.lifetimeMeasurements();
    // The recorder's 32-bit count widened with a zero high half.
    call->usageSeconds = static_cast<std::int64_t>(static_cast<std::uint32_t>(recorder.usageSeconds()));
    call->userId = userId_;
    // An id of 0 stands for no assessment and leaves the optional empty.
    if (assessmentId_ > 0)
        call->assessmentId = assessmentId_;
    // The statistics are skipped when a figure is absent, and the upload goes ahead. The widened
    // seconds can fail this test only at 0, while the measurement count also fails at -1, the
    // value for a generation without that fact.
    if (call->lifetimeMeasurementCount <= 0 || call->usageSeconds <= 0) {
        uploadRriData(call);
        return;
    }
    // The upload waits for the statistics reply and reuses the same call object. If the statistics
    // fail, the logs are not uploaded and the cycle ends with the error message.
    const bool started = environment_.services->setSomeDeviceStatistics(
        &call->deviceName, &call->lifetimeMeasurementCount, &call->usageSeconds,
        replies_.bind(call, [this, call](UploadCall&) { uploadRriData(call); }),
        guarded([this] { uploadRriDataFailed(); }));
    if (!started)
        uploadRriDataFailed();
}

void MultiUserFlow::uploadRriData(const std::shared_ptr<UploadCall>& call) {
    RecorderAccess& recorder = *environment_.recorder;
    // The pointers lead into the call object, which the bound success step keeps alive for the
    // duration of the request.
    const bool started = environment_.services->uploadRriData(
        &call->userId, call->assessmentId ? &*call->assessmentId : nullptr, &call->deviceName,
        recorder.majorVersion(), recorder.minorVersion(), recorder.results(),
        replies_.bind(call, [this](UploadCall&) { uploadRriDataSucceeded(); }),
        guarded([this] { uploadRriDataFailed(); }));
    if (!started)
        uploadRriDataFailed();
}

void MultiUserFlow::uploadRriDataSucceeded() {
    RecorderAccess& recorder = *environment_.recorder;
    // The logs are listed before the erase and before endCycle resets the recorder they are read
    // from.
    if (const std::vector<IbiDataElement>* logs = recorder.results())
        view_.addUploads(*logs, personName_);
    uploaded_ = true;
    environment_.dialogs->closeProgress();
    environment_.dialogs->showUploadCompleted();
    recorder.deleteLogs();
    endCycle();
}

void MultiUserFlow::uploadRriDataFailed() {
    environment_.dialogs->closeProgress();
    onWebServiceError();
}

void MultiUserFlow::onWebServiceError() {
    // Does the same as endCycle, with the error message shown between the reset and the finish.
    environment_.recorder->reset();
    environment_.dialogs->showWebServiceError();
    finishProcess();
}

void MultiUserFlow::endCycle() {
    environment_.recorder->reset();
    finishProcess();
}

void MultiUserFlow::finishProcess() {
    // The cycle is marked as over first, since the branches below may begin a new one through
    // findDevice. Once something was uploaded, the window takes over and the sequence stays open
    // until loadMore or close; before that, a question decides between another search and the end.
    cycleRunning_ = false;
    view_.setButtonsEnabled(true);
    if (uploaded_) {
        view_.showWindow();
        return;
    }
    if (environment_.dialogs->askAnotherRecorder())
        findDevice();
    else
        callOnProcessFinished();
}

void MultiUserFlow::loadMore() {
    if (!sequenceRunning_ || cycleRunning_)
        return;
    if (environment_.loadAskForDevice()) {
        const UploadDialogs::ConnectAnswer answer = environment_.dialogs->askConnectDevice();
        // Refusing leaves the sequence idle and the stored option unchanged; the option is saved
        // only with a positive answer.
        if (!answer.ok)
            return;
        environment_.storeAskForDevice(!answer.dontShowAgain);
    }
    findDevice();
}

void MultiUserFlow::findDevice() {
    beginCycle();
    environment_.recorder->find(deviceType_, guarded([this] { ibiDeviceSearchComplete(); }));
}

void MultiUserFlow::ibiDeviceSearchComplete() {
    RecorderAccess& recorder = *environment_.recorder;
    const DeviceSearchOutcome outcome = recorder.searchOutcome();
    // Only this outcome continues the cycle; the others are shown to the user and end it.
    if (outcome == MeasurementsFound) {
        askAssociation();
        return;
    }
    environment_.dialogs->showDeviceMessage(recorder.deviceTypeName(), outcome);
    endCycle();
}

bool MultiUserFlow::close() {
    if (cycleRunning_)
        return false;
    view_.hideWindow();
    callOnProcessFinished();
    return true;
}

void MultiUserFlow::callOnProcessFinished() {
    if (!sequenceRunning_)
        return;
    // Cleared before posting, so the finished handler may start a new sequence, and a repeated
    // call returns above without firing again.
    sequenceRunning_ = false;
    if (onProcessFinished && environment_.post)
        environment_.post(onProcessFinished);
}
