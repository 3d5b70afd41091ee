/*
 * Drives one recorder preparation as a chain of callbacks. start() begins a search, and the reply
 * leads through the assessment query, the clock and erase, and the reservation to the usage
 * statistics. Each stage starts the next from its own completion handler, so no method here waits
 * for the recorder. Abort only raises a flag that later stages check. The ways out meet in
 * finish(), which sets the result and lets the window close.
 */
#include "workflows/preparation/PreparationFlow.h"

#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "workflows/preparation/PreparationServices.h"
#include "workflows/preparation/RecorderPreparation.h"

// What the service calls of one run read and write while they run.
struct PreparationFlow::Call {
    // The service receives pointers to these members and uses them until a continuation runs, so
    // they live in a shared heap object instead of locals.
    std::int64_t assessmentId = 0;
    Assessment assessment;
    QString serial;
    int measurementCount = 0;
    std::int64_t totalDuration = 0;
};

PreparationFlow::PreparationFlow(View& view, Environment environment)
    : view_(view), env_(std::move(environment)) {
    env_.recorder->onDeviceFound = [this] { deviceFound(); };
    env_.recorder->onClockSet = [this] { deviceClockSet(); };
    env_.recorder->onDevicePrepared = [this] { deviceWritten(); };
}

PreparationFlow::~PreparationFlow() {
    // The closures capture this, and the recorder object may outlive the flow, so they are cleared
    // before the flow goes.
    env_.recorder->onDeviceFound = nullptr;
    env_.recorder->onClockSet = nullptr;
    env_.recorder->onDevicePrepared = nullptr;
}

void PreparationFlow::start() {
    replies_.reset();
    aborting = false;
    // Holds the window open until finish() sets it again; a close request in between becomes an
    // abort.
    canClose = false;
    clockSet = false;
    result = Failed;
    view_.setDeviceInfo(textWithValue(localizedText("form_prepare_devices_text83"),
                                      localizedText("form_prepare_devices_text82")));
    view_.showAbortButton(false);
    view_.resetSteps();
    env_.recorder->findDevice(generation, deviceName);
}

void PreparationFlow::abort() {
    aborting = true;
    view_.showAbortButton(true);
}

bool PreparationFlow::closeRequested() {
    if (canClose)
        return true;
    if (!aborting)
        abort();
    return false;
}

void PreparationFlow::deviceFound() {
    // Checked before the search status, so an aborted run ends as Aborted without a warning even
    // when the search failed.
    if (aborting) {
        finish(Aborted);
        return;
    }
    const RecorderPreparation& recorder = *env_.recorder;
    if (recorder.foundStatus == RecorderPreparation::RecorderError) {
        view_.showWarning(deviceName.isEmpty()
                              ? localizedText("form_hartwatch_reader_text7")
                              : textWithValue(localizedText("form_prepare_devices_text85"), deviceName));
        finish(Failed);
        return;
    }
    if (recorder.foundStatus == RecorderPreparation::RecorderNotFound) {
        view_.showWarning(deviceName.isEmpty()
                              ? localizedText("form_hartwatch_reader_text5")
                              : textWithValue(localizedText("form_prepare_devices_text86"), deviceName));
        finish(Failed);
        return;
    }
    if (askBeforeErase && recorder.measurementCount > 0 &&
        !view_.askYesNo(localizedText("form_prepare_devices_text88"))) {
        finish(Aborted);
        return;
    }
    view_.setDeviceInfo(textWithValue(localizedText("form_prepare_devices_text83"), recorder.serialNumber));
    call_ = std::make_shared<Call>();
    call_->assessmentId = assessmentId;
    call_->serial = recorder.serialNumber;
    Call& call = *call_;
    // A refused start runs neither continuation, so the false return has to be handled here or the
    // run would never reach finish().
    const bool started = env_.services->getAssessment(
        &call.assessmentId, &call.assessment, replies_.bind(call_, [this](Call&) { getAssessmentSucceed(); }),
        replies_.bind(call_, [this](Call&) { serviceFailed(false); }));
    if (!started)
        serviceFailed(false);
}

void PreparationFlow::getAssessmentSucceed() {
    // The assessment already names a device; anything but Yes ends the run before the recorder is
    // touched.
    if (const auto& reserved = call_->assessment.deviceName;
        reserved && !view_.askYesNo(textWithValue(localizedText("form_prepare_devices_text12"), *reserved))) {
        finish(Aborted);
        return;
    }
    // Last point where an abort still prevents the erase. It follows the question, so an abort
    // raised while that was open counts too.
    if (aborting) {
        finish(Aborted);
        return;
    }
    clockSet = false;
    env_.recorder->prepareDevice(env_.now());
}

void PreparationFlow::deviceClockSet() {
    clockSet = true;
    view_.markStepDone(ClockStep);
}

void PreparationFlow::deviceWritten() {
    if (env_.recorder->prepared) {
        view_.markStepDone(ClearStep);
        saveDeviceReservation();
        return;
    }
    // Clock and erase share one completion; clockSet tells which failed. If the clock was never
    // reported set, step 1 is marked, otherwise step 2.
    view_.markStepFailed(clockSet ? ClearStep : ClockStep);
    view_.showWarning(localizedText("form_hartwatch_reader_text7"));
    finish(Failed);
}

void PreparationFlow::saveDeviceReservation() {
    if (aborting) {
        finish(Aborted);
        return;
    }
    // A low battery only informs: 94 shows the reminder, 95 does not, and the step is marked done
    // either way.
    if (env_.recorder->batteryLevel < fullBattery)
        view_.showInformation(localizedText("form_prepare_devices_text15"));
    view_.markStepDone(BatteryStep);
    Call& call = *call_;
    const bool started = env_.services->setAssessmentDevice(
        &call.assessmentId, &call.serial, replies_.bind(call_, [this](Call&) { reservationSaved(); }),
        replies_.bind(call_, [this](Call&) { serviceFailed(true); }));
    if (!started)
        serviceFailed(true);
}

void PreparationFlow::reservationSaved() {
    if (aborting) {
        finish(Aborted);
        return;
    }
    saveDeviceStatistics();
}

void PreparationFlow::saveDeviceStatistics() {
    Call& call = *call_;
    // The unsigned cast keeps large usage values positive: a stored -2147483648 becomes 2147483648
    // seconds. The first-generation fields stay at 0, which skips the statistics call below.
    call.measurementCount = env_.recorder->lifetimeMeasurements;
    // The recorder counts its usage as an unsigned 32-bit number.
    call.totalDuration = static_cast<std::int64_t>(static_cast<std::uint32_t>(env_.recorder->usageSeconds));
    if (call.totalDuration <= 0 || call.measurementCount <= 0) {
        finish(Prepared);
        return;
    }
    const bool started =
        env_.services->setSomeDeviceStatistics(&call.serial, &call.measurementCount, &call.totalDuration,
                                               replies_.bind(call_, [this](Call&) { finish(Prepared); }),
                                               replies_.bind(call_, [this](Call&) { serviceFailed(true); }));
    if (!started)
        serviceFailed(true);
}

// stepFour is true for the reservation and the statistics call, which share the fourth step; the
// assessment query has no step to mark.
void PreparationFlow::serviceFailed(bool stepFour) {
    if (stepFour)
        view_.markStepFailed(ReservationStep);
    view_.showWebServiceError(env_.services->lastFailure());
    finish(Failed);
}

void PreparationFlow::finish(Result outcome) {
    if (outcome == Prepared)
        view_.markStepDone(ReservationStep);
    result = outcome;
    // Must precede closeWindow(), because closing asks closeRequested(), which would otherwise
    // refuse and raise an abort.
    canClose = true;
    view_.closeWindow();
}
