/*
 * Shows the progress of one preparation and passes the user's actions to a PreparationFlow.
 * FormShow() copies the caller's inputs into the flow and starts it; the flow then reports back
 * through the View methods, which update icons, progress bar and message boxes. Abort and close
 * requests go the other way, and the flow decides when closing is allowed. The flow's result is
 * copied into the window just before it closes, where the caller reads it after the modal show.
 */
#include "workflows/preparation/TFormDevicePreparation.h"

#include "accounts/FormTexts.h"
#include "platform/vcl/Design.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceErrorBox.h"
#include "workflows/preparation/DevicePreparator.h"
#include "workflows/preparation/ThreadedPreparationServices.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

TFormDevicePreparation* FormDevicePreparation = nullptr;

namespace {

// A text id, not a caption; it is resolved when a box is shown, so the title follows the language
// in use then.
const QString preparationTitle = QStringLiteral("form_prepare_devices_text1");
const char* const stepTextIds[4] = {"form_prepare_devices_text22", "form_prepare_devices_text23",
                                    "form_prepare_devices_text24", "form_prepare_devices_text25"};

std::unique_ptr<PreparationFlow> makeFlow(PreparationFlow::View& view, RecorderPreparation* recorder,
                                          PreparationServices* services) {
    return std::make_unique<PreparationFlow>(
        view, PreparationFlow::Environment{recorder, services, [] { return common().now(); }});
}

} // namespace

// The window creates and owns a recorder side only when none is passed in. ownRecorder_ is
// declared before flow_, so it exists when makeFlow() takes its pointer.
TFormDevicePreparation::TFormDevicePreparation(QWidget* owner, RecorderPreparation* recorder,
                                               PreparationServices* services)
    : vcl::Form(owner), ownRecorder_(recorder ? nullptr : std::make_unique<DevicePreparator>()),
      flow_(makeFlow(*this, recorder ? recorder : ownRecorder_.get(),
                     services ? services : &ThreadedPreparationServices::global())) {
    setObjectName(QStringLiteral("FormDevicePreparation"));
    setClientSize(577, 222);
    setCursor(Qt::WaitCursor);
    const QStyle* style = QApplication::style();
    // The order must match StepIcon, whose values index this array: done, pending, failed.
    imageList_ = {style->standardIcon(QStyle::SP_DialogApplyButton),
                  style->standardIcon(QStyle::SP_MediaPause),
                  style->standardIcon(QStyle::SP_DialogCancelButton)};

    GroupBoxPreparation = vcl::create<THVMGroupBox>(this, "GroupBoxPreparation", {8, 8, 561, 170},
                                                    QStringLiteral("form_prepare_devices_text17"));
    LabelDeviceInfo = vcl::create<QLabel>(GroupBoxPreparation, "LabelDeviceInfo", {12, 22, 537, 17});
    for (int i = 0; i < 4; ++i) {
        // Rows are 22 apart, so the four steps sit at 46, 68, 90 and 112, above the progress line
        // at 138.
        const int top = 46 + i * 22;
        ImageStep[std::size_t(i)] = vcl::create<QLabel>(
            GroupBoxPreparation, QStringLiteral("ImageStep%1").arg(i + 1).toLatin1().constData(),
            {12, top, 16, 16});
        LabelStep[std::size_t(i)] = vcl::create<THVMLabel>(
            GroupBoxPreparation, QStringLiteral("LabelStep%1").arg(i + 1).toLatin1().constData(),
            {36, top, 300, 17}, QString::fromLatin1(stepTextIds[i]));
    }
    LabelPreparing = vcl::create<THVMLabel>(GroupBoxPreparation, "LabelPreparing", {12, 140, 250, 17},
                                            QStringLiteral("form_prepare_devices_text27"));
    ProgressBar = vcl::create<QProgressBar>(GroupBoxPreparation, "ProgressBar", {270, 138, 279, 20});
    // One unit per step: a run that completes the four steps ends at 4, while a failed step leaves
    // the bar where it was.
    ProgressBar->setRange(0, 4);
    ProgressBar->setTextVisible(false);
    ButtonAbort =
        vcl::create<THVMBitBtn>(this, "ButtonAbort", {251, 188, 75, 25}, QStringLiteral("gen_button_abort"));
    ButtonAbort->OnClick = [this](QObject*) { flow_->abort(); };
    setCancelButton(ButtonAbort);
}

TFormDevicePreparation::~TFormDevicePreparation() {
    // The flow unbinds itself from the recorder side, which may be ours.
    flow_.reset();
}

// Only stores the values; they reach the flow at the next FormShow(), so a call during a run does
// not affect that run.
void TFormDevicePreparation::setDevice(int generation, const QString& deviceName) {
    generation_ = generation;
    deviceName_ = deviceName;
}

void TFormDevicePreparation::FormShow() {
    setWindowTitle(localizedText("form_prepare_devices_text84"));
    refreshCaptions(this);
    centerOnScreen();
    // The window can be shown repeatedly, so the previous run's result is cleared before the new
    // one starts.
    result = PreparationFlow::Failed;
    flow_->assessmentId = assessmentId;
    flow_->askBeforeErase = askBeforeErase;
    flow_->generation = generation_;
    flow_->deviceName = deviceName_;
    flow_->start();
}

bool TFormDevicePreparation::FormCloseQuery() {
    return flow_->closeRequested();
}

void TFormDevicePreparation::setDeviceInfo(const QString& text) {
    LabelDeviceInfo->setText(text);
}

// Steps count from 1 and the arrays from 0, so step must lie in 1 to 4.
void TFormDevicePreparation::setStepIcon(int step, StepIcon icon) {
    icons_[std::size_t(step - 1)] = icon;
    ImageStep[std::size_t(step - 1)]->setPixmap(imageList_[std::size_t(icon)].pixmap(16, 16));
    repaint();
    // Lets the icon appear although the flow is still inside a callback. Pending clicks are
    // handled here too, so the abort flag can change during a step report; the flow therefore
    // checks it again afterwards.
    QCoreApplication::processEvents();
}

void TFormDevicePreparation::resetSteps() {
    ProgressBar->setValue(0);
    for (int step = 1; step <= 4; ++step)
        setStepIcon(step, IconPending);
}

void TFormDevicePreparation::markStepDone(PreparationFlow::Step step) {
    ProgressBar->setValue(ProgressBar->value() + 1);
    setStepIcon(step, IconDone);
}

void TFormDevicePreparation::markStepFailed(PreparationFlow::Step step) {
    setStepIcon(step, IconFailed);
}

// Once aborting, the button is disabled and shows its other caption; start() passes false to
// restore it for the next run.
void TFormDevicePreparation::showAbortButton(bool aborting) {
    ButtonAbort->TextIdentifier =
        aborting ? QStringLiteral("gen_button_aborting") : QStringLiteral("gen_button_abort");
    ButtonAbort->updateCaption();
    ButtonAbort->setEnabled(!aborting);
}

// The text arrives already localized from the flow, so only the title id is resolved here.
void TFormDevicePreparation::showWarning(const QString& text) {
    showMessageBox(text, localizedText(preparationTitle), DialogIcon::Warning, false);
}

void TFormDevicePreparation::showInformation(const QString& text) {
    showMessageBox(text, localizedText(preparationTitle), DialogIcon::Information, false);
}

bool TFormDevicePreparation::askYesNo(const QString& text) {
    TFormHVMDialog box(QApplication::activeWindow());
    box.setTitleId(preparationTitle);
    box.setMessage(text);
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    // Closing the box without choosing Yes counts as No.
    return box.result == vcl::mrYes;
}

void TFormDevicePreparation::showWebServiceError(const ServiceFailure& failure) {
    showWebServiceErrorBox(failure);
}

void TFormDevicePreparation::closeWindow() {
    // Copied before close(), so the value is in place when the modal show returns to the caller.
    result = flow_->result;
    close();
}
