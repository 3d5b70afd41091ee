/*
 * Puts the upload's questions to the user through modal windows and turns their results into plain
 * values. The association, person, assessment and progress windows are shared global objects, so
 * each use sets them up again and a missing one counts as a refusal, a cancel or nothing to do.
 * Message boxes are built on the stack for one question. Three messages are passed on to callbacks
 * given at construction.
 */
#include "workflows/upload/WindowUploadDialogs.h"

#include "accounts/people/TFormUserSelection.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "workflows/association/TFormAssessmentSelection.h"
#include "workflows/association/TFormUploadAssociation.h"
#include "workflows/association/UserDisplayName.h"

#include <QLabel>

WindowUploadDialogs::WindowUploadDialogs(QWidget& window, MainWindowMessages messages)
    : window_(window), messages_(std::move(messages)) {}

bool WindowUploadDialogs::checkReservation(const QString& deviceName,
                                           std::function<void(const Association&)> onComplete) {
    TFormUploadAssociation* dialog = FormUploadAssociation;
    // Tested before the name and the handler are set, so a check already under way keeps its own
    // recorder name and continuation.
    if (!dialog || dialog->checking())
        return false;
    dialog->deviceName = deviceName;
    // The answer fields are read when the window reports completion, not now, and are copied into
    // an Association for the caller. The handler is set before the check starts, so no early
    // completion is missed.
    dialog->OnExecutionComplete = [dialog, onComplete = std::move(onComplete)](QObject*) {
        onComplete({dialog->result, dialog->userId, dialog->assessmentId, dialog->personName});
    };
    return dialog->checkReservation();
}

std::optional<UploadDialogs::Person> WindowUploadDialogs::choosePerson() {
    TFormUserSelection* dialog = FormUserSelection;
    if (!dialog)
        return std::nullopt;
    // The window is shared, so both options are set on every use instead of relying on what an
    // earlier use left.
    dialog->hideAddPerson = false;
    dialog->resetOnShow = true;
    dialog->showModal();
    if (dialog->result != 1)
        return std::nullopt;
    // The selection yields only an id; when no user belongs to it, the caller gets the same empty
    // answer as for a cancel.
    const User* user = dialog->getUserById(dialog->selectedUserId());
    if (!user)
        return std::nullopt;
    return Person{user->userId, userDisplayName(*user)};
}

bool WindowUploadDialogs::askAssociateWithAssessment() {
    TFormHVMDialog box;
    box.setTitleId(QStringLiteral("form_measurement_association_text1"));
    box.setMessageId(QStringLiteral("form_measurement_association_text3"));
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    // Only Yes gives true; closing the box in some other way counts as No.
    return box.result == vcl::mrYes;
}

std::optional<std::int64_t> WindowUploadDialogs::chooseAssessment(std::vector<Assessment*>& assessments) {
    TFormAssessmentSelection* dialog = FormAssessmentSelection;
    if (!dialog)
        return std::nullopt;
    dialog->LabelInfo->setText(localizedText(QStringLiteral("form_measurement_association_text2")));
    // The window gets the address of the caller's list, not a copy, so the list must stay alive
    // and unchanged while the modal window is open.
    dialog->assessments = &assessments;
    dialog->showModal();
    if (dialog->result != 1)
        return std::nullopt;
    return dialog->selectedAssessmentId;
}

bool WindowUploadDialogs::askAnotherRecorder() {
    // The same recorder word for both generations.
    const QString message = localizedText(QStringLiteral("form_multi_user_upload_text6")) +
                            QStringLiteral(" Hartwatch") +
                            localizedText(QStringLiteral("form_multi_user_upload_text7"));
    TFormHVMDialog box(&window_);
    box.setTitle(window_.windowTitle());
    box.setMessage(message);
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    return box.result == vcl::mrYes;
}

UploadDialogs::ConnectAnswer WindowUploadDialogs::askConnectDevice() {
    TFormHVMDialog box(&window_);
    box.setTitle(window_.windowTitle());
    box.setMessageId(QStringLiteral("form_multi_user_upload_text8"));
    box.setCheckBoxTextId(QStringLiteral("form_dezuriv_reader_text14"));
    box.setButtons(DialogButtons::OkCancel);
    box.setIcon(DialogIcon::Information);
    box.showModal();
    // The tick is reported whichever button closed the box, so the caller decides whether it
    // counts after Cancel.
    return {box.result == vcl::mrOk, box.isChecked()};
}

void WindowUploadDialogs::showDeviceMessage(const QString& deviceTypeName, DeviceSearchOutcome outcome) {
    // Calling an empty std::function throws, so a message that was not supplied is skipped.
    if (messages_.showDeviceMessage)
        messages_.showDeviceMessage(deviceTypeName, outcome);
}

void WindowUploadDialogs::showUploadCompleted() {
    if (messages_.showUploadCompleted)
        messages_.showUploadCompleted();
}

void WindowUploadDialogs::showWebServiceError() {
    if (messages_.showWebServiceError)
        messages_.showWebServiceError();
}

void WindowUploadDialogs::showNothingLoadedNothingErased() {
    TFormHVMDialog box(&window_);
    box.setTitle(window_.windowTitle());
    box.setMessageId(QStringLiteral("form_reader_nothing_loaded_not_erased"));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Information);
    box.showModal();
}

void WindowUploadDialogs::showUploadProgress() {
    if (!FormProgress)
        return;
    FormProgress->setCaptionId(QStringLiteral("gen_application_name"));
    FormProgress->setTextId(QStringLiteral("form_main_text1"));
    // No share of the work done is passed to this window, so it runs as a marquee; show() returns
    // at once and the upload goes on behind it until closeProgress().
    FormProgress->setMarquee(true);
    FormProgress->show();
}

void WindowUploadDialogs::closeProgress() {
    closeFormProgress();
}
