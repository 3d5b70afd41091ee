/*
 * Finds out whether a device is reserved for an assessment and, if so, asks how its upload should
 * be assigned. checkReservation fetches the reservees, then the reserved assessment, and opens the
 * dialog only when both lead to a known record; otherwise it settles on choosing a person, or on
 * cancel after a failure. Button presses and failures alike go through finish, and completion is
 * announced once per check because checking_ is cleared on the way. The caller sets deviceName
 * first and reads result after the event.
 */
#include "workflows/association/TFormUploadAssociation.h"

#include "platform/vcl/Design.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "webservice/TDelayedEvent.h"
#include "webservice/failuretext/ServiceErrorBox.h"
#include "workflows/association/ThreadedAssociationServices.h"

#include <QLabel>
#include <QStyle>
#include <QTimer>

TFormUploadAssociation* FormUploadAssociation = nullptr;

namespace {

const QString uploadCaption = QStringLiteral("form_upload_association_text1");

THVMLabel* helpLabel(QWidget* parent, const char* name, const QRect& place, const QString& textId) {
    auto* label = vcl::create<THVMLabel>(parent, name, place, textId);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont italic = label->font();
    italic.setItalic(true);
    label->setFont(italic);
    return label;
}

THVMSpeedButton* infoButton(QWidget* parent, const char* name, const QRect& place) {
    auto* button = vcl::create<THVMSpeedButton>(parent, name, place);
    button->setIcon(button->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The arguments and answers of one check's requests; they stay alive until its continuations
// have gone, however late they come.
struct TFormUploadAssociation::Check {
    // The service adds reservees as raw pointers; this struct owns them and frees them with
    // itself.
    ~Check() {
        for (ReserveeDevice* reservee : reservees)
            delete reservee;
    }
    std::vector<QString> deviceNames;
    std::vector<ReserveeDevice*> reservees;
    std::int64_t requestedAssessmentId = 0;
    Assessment assessment;
};

TFormUploadAssociation::TFormUploadAssociation(QWidget* owner)
    : vcl::Form(owner), services_(&ThreadedAssociationServices::global()) {
    setObjectName(QStringLiteral("FormUploadAssociation"));
    setClientSize(484, 175);

    LabelAssociationTitle = vcl::create<THVMLabel>(this, "LabelAssociationTitle", QPoint(12, 12),
                                                   QStringLiteral("form_upload_association_text2"));
    LabelName = vcl::create<QLabel>(this, "LabelName", QPoint(12, 12));
    QFont bold = LabelName->font();
    bold.setBold(true);
    LabelName->setFont(bold);
    LabelSelectFunction = vcl::create<THVMLabel>(this, "LabelSelectFunction", QPoint(12, 40),
                                                 QStringLiteral("form_upload_association_text13"));

    ButtonAssociation = vcl::create<THVMButton>(this, "ButtonAssociation", {12, 66, 190, 25},
                                                QStringLiteral("form_upload_association_text12"));
    ButtonAssociation->OnClick = [this](QObject*) { finish(UploadChoice::UploadAsPrepared); };
    ButtonAssociationHelp = infoButton(this, "ButtonAssociationHelp", {206, 67, 23, 23});
    LabelAssociationHelp = helpLabel(this, "LabelAssociationHelp", {234, 62, 240, 34},
                                     QStringLiteral("form_upload_association_text4"));

    ButtonPerson = vcl::create<THVMButton>(this, "ButtonPerson", {12, 104, 190, 25},
                                           QStringLiteral("form_hvx_reader_text21"));
    ButtonPerson->setDefault(true);
    ButtonPerson->OnClick = [this](QObject*) { finish(UploadChoice::ChoosePerson); };
    ButtonPersonHelp = infoButton(this, "ButtonPersonHelp", {206, 105, 23, 23});
    LabelPersonHelp = helpLabel(this, "LabelPersonHelp", {234, 100, 240, 34},
                                QStringLiteral("form_upload_association_text8"));

    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {399, 142, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { finish(UploadChoice::Cancel); };
    setCancelButton(ButtonCancel);
}

TFormUploadAssociation::~TFormUploadAssociation() = default;

// False means a check is still running and this call changed nothing. True means a check has
// begun, even when the service turns the request down, and its outcome comes later.
bool TFormUploadAssociation::checkReservation() {
    if (checking_)
        return false;
    clear();
    checking_ = true;
    if (FormProgress) {
        FormProgress->setCaptionId(uploadCaption);
        FormProgress->setTextId(QStringLiteral("form_upload_association_text7"));
        FormProgress->setMarquee(true);
        FormProgress->show();
    }
    auto check = std::make_shared<Check>();
    check->deviceNames = {deviceName};
    requestReservees(check);
    return true;
}

void TFormUploadAssociation::clear() {
    replies_.reset();
    userId = 0;
    assessmentId = 0;
    // Cancel is the starting answer, so closing the window without pressing a button reports a
    // cancel.
    result = UploadChoice::Cancel;
}

// A refused call is reported through a zero timer, so checkReservation returns true before the
// failure is handled and the caller sees the same order as with a real reply.
void TFormUploadAssociation::requestReservees(const std::shared_ptr<Check>& check) {
    const bool started =
        services_->getReservees(&check->deviceNames, &check->reservees,
                                replies_.bind(check, [this, check](Check&) { onReserveesReceived(check); }),
                                replies_.bind(check, [this](Check&) { onWebServiceError(); }));
    // Another call holds the service: this check fails as a failed request does.
    if (!started)
        QTimer::singleShot(0, this, replies_.bind(check, [this](Check&) { onWebServiceError(); }));
}

void TFormUploadAssociation::onReserveesReceived(const std::shared_ptr<Check>& check) {
    const std::optional<std::int64_t> reserved = reservedAssessmentId(check->reservees);
    // No reservation is an ordinary outcome: the window does not open, and finish reports
    // completion directly.
    if (!reserved) {
        finish(UploadChoice::ChoosePerson);
        return;
    }
    // The record is reset first, so that onAssessmentReceived can take an id of 0 as no assessment
    // found.
    check->assessment = Assessment();
    check->requestedAssessmentId = *reserved;
    const bool started =
        services_->getAssessment(&check->requestedAssessmentId, &check->assessment,
                                 replies_.bind(check, [this](Check& done) { onAssessmentReceived(done); }),
                                 replies_.bind(check, [this](Check&) { onWebServiceError(); }));
    if (!started)
        QTimer::singleShot(0, this, replies_.bind(check, [this](Check&) { onWebServiceError(); }));
}

void TFormUploadAssociation::onAssessmentReceived(const Check& check) {
    // The service did not know the reserved assessment: there is nothing to upload to as prepared.
    if (check.assessment.assessmentId == 0) {
        finish(UploadChoice::ChoosePerson);
        return;
    }
    // These fields are set before showModal because FormShow reads the name and the assessment id
    // while preparing the labels. The two ids also stay in place for the caller.
    personName = reservedPersonName(check.assessment);
    userId = check.assessment.userId;
    assessmentId = check.assessment.assessmentId;
    showModal();
}

void TFormUploadAssociation::FormShow() {
    setWindowTitle(localizedText(uploadCaption));
    // The progress window stays up through both requests and goes once the question appears.
    closeFormProgress();
    if (assessmentId != 0) {
        LabelAssociationTitle->TextIdentifier = QStringLiteral("form_upload_association_text2");
        ButtonAssociation->TextIdentifier = QStringLiteral("form_upload_association_text12");
        LabelAssociationTitle->updateCaption();
        ButtonAssociation->updateCaption();
    }
    // The title is sized first because the name is placed 10 pixels after its right edge: a title
    // at x 12 that is 150 wide puts the name at 172. The width depends on the localized text, so a
    // fixed position would not do.
    LabelAssociationTitle->adjustSize();
    LabelSelectFunction->adjustSize();
    LabelName->setText(personName);
    LabelName->adjustSize();
    LabelName->move(LabelAssociationTitle->x() + LabelAssociationTitle->width() + 10,
                    LabelAssociationTitle->y());
    centerOnScreen();
}

void TFormUploadAssociation::FormClose() {
    notifyCompletion();
}

// The answer is stored before closing, since closing a visible window leads to notifyCompletion
// through FormClose. Without a window there is no close, so the call is made directly.
void TFormUploadAssociation::finish(UploadChoice value) {
    result = value;
    if (isVisible())
        close();
    else
        notifyCompletion();
}

void TFormUploadAssociation::notifyCompletion() {
    closeFormProgress();
    if (!checking_)
        return;
    // Lowered before the event starts, so the handler can begin another check, and a second call
    // for the same check returns above without a second event.
    checking_ = false;
    if (!OnExecutionComplete)
        return;
    auto* event = new TDelayedEvent(true);
    event->OnEvent = OnExecutionComplete;
    event->start();
}

void TFormUploadAssociation::onWebServiceError() {
    // The failure is shown before the check ends, so the caller hears of the cancel afterwards and
    // need not show an error itself.
    showWebServiceErrorBox(services_->lastFailure());
    finish(UploadChoice::Cancel);
}
