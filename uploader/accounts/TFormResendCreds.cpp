/*
 * Lets the user enter a user name and passes it to a CredentialResend, which makes the service
 * call and reports back through the view methods. Each showing refreshes the captions, fits the
 * layout to them and starts with an empty name. Every close through FormClose abandons the
 * request, whether it came from Cancel or from the resend logic itself.
 */
#include "accounts/TFormResendCreds.h"

#include "accounts/FormTexts.h"
#include "accounts/ThreadedAccountServices.h"
#include "platform/vcl/Button.h"
#include "platform/vcl/Cursor.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QLineEdit>
#include <algorithm>

TFormResendCreds* FormResendCreds = nullptr;

namespace {

const QString resendTitle = QStringLiteral("form_resend_credentials_text7");
// These are minimums for fitToCaptions, which never makes the window or the name label narrower.
constexpr int designedClientWidth = 250;
constexpr int designedLabelWidth = 78;
constexpr int designedInfoHeight = 42;

} // namespace

TFormResendCreds::TFormResendCreds(QWidget* owner)
    : vcl::Form(owner), resend_(*this, &ThreadedAccountServices::global()) {
    setObjectName(QStringLiteral("FormResendCreds"));
    setClientSize(designedClientWidth, 115);

    LabelInfo = new THVMLabel(this, QStringLiteral("form_resend_credentials_text1"));
    LabelInfo->setGeometry(8, 6, 234, designedInfoHeight);
    LabelInfo->setWordWrap(true);
    LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelUsername = new THVMLabel(this, QStringLiteral("gen_username"));
    LabelUsername->setGeometry(8, 55, designedLabelWidth, 17);
    EditUsername = new QLineEdit(this);
    EditUsername->setObjectName(QStringLiteral("EditUsername"));
    EditUsername->setGeometry(88, 52, 154, 22);

    // The two captions are fixed, in every interface language.
    ButtonOK = new vcl::Button(this);
    ButtonOK->setText(QStringLiteral("OK"));
    ButtonOK->setGeometry(86, 82, 75, 25);
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = new vcl::Button(this);
    ButtonCancel->setText(QStringLiteral("Cancel"));
    ButtonCancel->setGeometry(167, 82, 75, 25);
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

// The order matters: fitToCaptions measures the refreshed caption, and centering needs the final
// window width.
void TFormResendCreds::FormShow() {
    setWindowTitle(localizedText(resendTitle));
    refreshCaptions(this);
    fitToCaptions();
    EditUsername->clear();
    EditUsername->setFocus();
    centerOnScreen();
}

// The designed layout is the smallest; a longer user-name caption moves the edit right, leaving a
// gap after the caption, and widens the window; the buttons stay at its right edge.
void TFormResendCreds::fitToCaptions() {
    constexpr int margin = 8;
    // Example: a caption 100 pixels wide gives a label of 108, so the edit moves to 8 + 108 + 2 =
    // 118 and the window becomes 118 + 154 + 8 = 280 wide. Cancel then goes to 280 - 8 - 75 = 197
    // and OK to 197 - 6 - 75 = 116. OK is placed from Cancel's new position, so Cancel must move
    // first.
    const int labelWidth = std::max(designedLabelWidth, LabelUsername->sizeHint().width() + margin);
    LabelUsername->resize(labelWidth, LabelUsername->height());
    EditUsername->move(LabelUsername->x() + labelWidth + 2, EditUsername->y());
    setClientWidth(std::max(designedClientWidth, EditUsername->x() + EditUsername->width() + margin));
    LabelInfo->resize(clientWidth() - 2 * margin, LabelInfo->height());
    ButtonCancel->move(clientWidth() - margin - ButtonCancel->width(), ButtonCancel->y());
    ButtonOK->move(ButtonCancel->x() - 6 - ButtonOK->width(), ButtonOK->y());
}

void TFormResendCreds::FormClose() {
    resend_.abandon();
}

void TFormResendCreds::ButtonOKClick() {
    resend_.send(EditUsername->text());
}

void TFormResendCreds::ButtonCancelClick() {
    close();
}

// Cancel stays enabled during the call, unlike in the login dialog, so the user can close the form
// while waiting; FormClose then abandons the request.
void TFormResendCreds::setBusy(bool busy) {
    vcl::setScreenCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    ButtonOK->setEnabled(!busy);
}

// Both strings are text identifiers, which the last argument tells the message box to look up.
void TFormResendCreds::showMessage(const QString& textId, DialogIcon icon) {
    showMessageBox(textId, resendTitle, icon, true);
}

void TFormResendCreds::closeDialog() {
    close();
}
