/*
 * Shows the progress of a load from several recorders and owns the run that does the work. Showing
 * the window queues the start of the run, which gets the window itself to report progress, ask
 * questions and announce its end. The items must be filled in before the window is shown, and
 * closing clears them; the result stays in succeeded. Until the run has ended, an attempt to close
 * the window is refused and becomes an abort request.
 */
#include "workflows/multiload/LoadProgressWindow.h"

#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/LoadServices.h"

#include <QLabel>

using namespace multiload;

namespace {

const QString abortId = QStringLiteral("gen_button_abort");
const QString abortingId = QStringLiteral("gen_button_aborting");

} // namespace

LoadProgressWindow::Environment programLoadEnvironment() {
    // The environment keeps only a pointer to these options, so they are static and outlive every
    // window that uses them.
    static DBApiMergeOptions mergeOptions;
    LoadProgressWindow::Environment environment;
    environment.run.api = &hw2Driver();
    environment.run.services = &threadedLoadServices();
    environment.run.mergeOptions = &mergeOptions;
    // Read at each call, so a change of the option after the window was created still counts.
    environment.run.exportRRFiles = [] { return dbApi().getBool(QStringLiteral("ExportRRFiles"), true); };
    environment.run.backupFolder = [](const QString& name, std::int64_t id) {
        return common().getUserBackupDir(name, id);
    };
    environment.showWebServiceErrorMessage = [] {
        showMessageBox(QStringLiteral("form_main_message_web_service_error"),
                       QStringLiteral("form_main_message_title"), DialogIcon::Error, true);
    };
    return environment;
}

LoadProgressWindow::LoadProgressWindow(LoadMode mode, QWidget* owner)
    : vcl::Form(owner), mode_(mode), environment_(programLoadEnvironment()) {
    setCloseBox(true);
}

LoadProgressWindow::~LoadProgressWindow() = default;

void LoadProgressWindow::FormShow() {
    setWindowTitle(localizedText(captionId()));
    succeeded = false;
    // Left true by an earlier run, this would let the window close while the new run is working.
    mayClose_ = false;
    ButtonAbort->TextIdentifier = abortId;
    ButtonAbort->updateCaption();
    ButtonAbort->setEnabled(true);
    ButtonAbort->OnClick = [this](QObject*) { ButtonAbortClick(); };
    setCancelButton(ButtonAbort);
    prepareBars(int(items.size()));
    centerOnScreen();
    // The run starts once the window is up, never inside the show.
    vcl::postToUiThread(
        [this] {
            // Abort pressed (or the window closed) before the run began: nothing is started.
            if (!ButtonAbort->isEnabled()) {
                runEnded(RunOutcome::Aborted);
                return;
            }
            run_ = std::make_unique<MultiLoadRun>(mode_, *this, environment_.run);
            run_->start(items);
        },
        this);
}

// Once the run knows of the abort, further attempts to close change nothing; the window goes away
// through runEnded.
bool LoadProgressWindow::FormCloseQuery() {
    if (mayClose_)
        return true;
    if (!run_ || !run_->abortRequested())
        ButtonAbortClick();
    return false;
}

// run_ is empty as soon as the run has been moved into the queued function. The shared pointer
// makes that function copyable, which a captured unique_ptr would not allow.
void LoadProgressWindow::FormClose() {
    items.clear();
    // The run is freed after the current handler: it may be the one that ended it.
    vcl::postToUiThread([run = std::shared_ptr<MultiLoadRun>(std::move(run_))] {});
}

void LoadProgressWindow::ButtonAbortClick() {
    if (run_)
        run_->abort();
    ButtonAbort->TextIdentifier = abortingId;
    ButtonAbort->updateCaption();
    // The disabled button is also the mark by which the queued start in FormShow recognises an
    // abort made before run_ existed.
    ButtonAbort->setEnabled(false);
}

void LoadProgressWindow::showCurrentDevice(int index, int count, const QString& serial) {
    // The index counts from 0 and the text from 1: index 0 of 3 fills in the numbers 1 and 3.
    LabelDeviceInfo->setText(fillPlaceholders(
        localizedText(QStringLiteral("form_multi_device_upload_text32")), serial, {index + 1, count}));
}

void LoadProgressWindow::showDeviceMessage(const QString& textId, const QString& serial, MessageKind kind,
                                           int count) {
    TFormHVMDialog box;
    box.setTitleId(QStringLiteral("form_multi_device_upload_text1"));
    // A text without "%d" simply leaves the count out.
    box.setMessage(fillPlaceholders(localizedText(textId), serial, {count}));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(kind == MessageKind::Warning ? DialogIcon::Warning : DialogIcon::Information);
    box.showModal();
}

void LoadProgressWindow::showServiceError() {
    environment_.showWebServiceErrorMessage();
}

void LoadProgressWindow::showCompletion(const QString& textId) {
    showMessageBox(textId, captionId(), DialogIcon::Information, true);
}

MergeAnswer LoadProgressWindow::askMerge(TDateTime limit) {
    TFormHVMDialog box(this);
    box.setTitleId(QStringLiteral("form_merge_tool_text1"));
    // The limit fills "%s" as hours, minutes and seconds: 90 seconds reads "0:01:30".
    box.setMessage(fillPlaceholders(localizedText(QStringLiteral("form_merge_tool_text2")),
                                    limit.format(QStringLiteral("h:nn:ss"))));
    box.setCheckBoxTextId(QStringLiteral("form_merge_tool_text3"));
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    // Any result other than Yes counts as no, and the check box is reported with either answer.
    return {box.result == vcl::mrYes, box.isChecked()};
}

void LoadProgressWindow::runEnded(RunOutcome outcome) {
    succeeded = outcome == RunOutcome::Succeeded;
    // Must be set before close(), or FormCloseQuery would refuse and request an abort of a run
    // that has already ended.
    mayClose_ = true;
    close();
}
