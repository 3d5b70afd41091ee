/*
 * Builds the sign-in dialog and acts as the view of a LoginFlow, which runs the login itself. Each
 * showing resets the flow, empties the credentials and restores the remembered user name; OK then
 * passes the name, the password and the remember choice to the flow. The flow answers through the
 * view methods, and reaches the options, the reference clock and the other dialogs through the
 * environment assembled here. Message texts pass through setMessageText, which rearranges the
 * lower part of the dialog to fit them.
 */
#include "accounts/TFormLogin.h"

#include "accounts/FormTexts.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormTimeZoneSelection.h"
#include "accounts/TLinkLabel.h"
#include "accounts/ThreadedAccountServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/ProductPicture.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "webservice/failuretext/ServiceFailureText.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

TFormLogin* FormLogin = nullptr;

namespace {

// The designed places of the message and of what sits below it; a long message pushes the buttons
// and the link down and the dialog grows (the designed size is the smallest).
constexpr QRect designedMessage{190, 212, 201, 54};
// These fit together: the message ends at 212 + 54 = 266, 4 pixels above the buttons, and the link
// ends at 315 + 17 = 332, leaving 3 pixels to the bottom edge. setMessageText keeps the same gaps
// when it moves things.
constexpr int designedButtonsTop = 270;
constexpr int designedLinkTop = 315;
constexpr int designedClientHeight = 335;

const QString rememberedNameKey = QStringLiteral("ServiceUsername");

// The names are set before the dialog is shown and the choice is read after it closes, as the
// combo keeps its entries. A result other than 1 means the user backed out and gives nullopt,
// which the flow can tell from a chosen name. FormTimeZoneSelection must already exist.
std::optional<QString> chooseTimeZone(const std::vector<QString>& names) {
    TFormTimeZoneSelection& dialog = *FormTimeZoneSelection;
    dialog.setTimeZoneNames(names);
    dialog.showModal();
    if (dialog.result != 1)
        return std::nullopt;
    return dialog.getSelectedTimeZone();
}

// The address must be set before the modal call, which returns once the window has closed; the
// outcome is read from the window afterwards. FormAutomaticUpdate must already exist.
bool runUpdate(const QString& updateUrl) {
    TFormAutomaticUpdate& window = *FormAutomaticUpdate;
    window.setUpdateUrl(updateUrl);
    window.showModal();
    return window.updated;
}

LoginFlow::Environment loginEnvironment() {
    LoginFlow::Environment environment;
    environment.services = &ThreadedAccountServices::global();
    // The empty default stands for no remembered name; FormShow then leaves the box unchecked and
    // starts in the user name field.
    environment.loadRememberedName = [] { return dbApi().getString(rememberedNameKey, QString()); };
    environment.storeRememberedName = [](const QString& name) { dbApi().setString(rememberedNameKey, name); };
    environment.setReferenceTime = [](TDateTime time) { common().setReferenceTime(time); };
    environment.timeZoneBias = [] { return TCommon::getTimeZoneBias(); };
    environment.chooseTimeZone = chooseTimeZone;
    environment.runUpdate = runUpdate;
    environment.showUpdateRequiredMessage = [] {
        showMessageBox(QStringLiteral("form_automatic_update_text10"),
                       QStringLiteral("form_main_message_title"), DialogIcon::Error, true);
    };
    return environment;
}

} // namespace

// fileVersion_ is declared before flow_ in the class and so is initialized first. The flow's
// constructor takes it as an argument, so swapping the two declarations would pass an
// unconstructed string.
TFormLogin::TFormLogin(QWidget* owner)
    : vcl::Form(owner), fileVersion_(TCommon::getVersionInfo(QStringLiteral("FileVersion"))),
      flow_(*this, TCommon::getApplicationName(), fileVersion_) {
    setObjectName(QStringLiteral("FormLogin"));
    setClientSize(401, designedClientHeight);
    flow_.setEnvironment(loginEnvironment());

    ImageProduct = vcl::create<QLabel>(this, "ImageProduct", {0, 0, 401, 202});
    ImageProduct->setPixmap(productPicture(QSize(401, 202)));
    LabelCopyright = productPictureCaption(this, "LabelCopyright", {10, 156, 380, 17}, Qt::AlignLeft);
    LabelVersion = productPictureCaption(this, "LabelVersion", {220, 176, 170, 17}, Qt::AlignRight);

    LabelUsername =
        vcl::create<THVMLabel>(this, "LabelUsername", {10, 212, 170, 17}, QStringLiteral("gen_username"));
    EditUsername = vcl::create<QLineEdit>(this, "EditUsername", {10, 229, 170, 22});
    LabelPassword =
        vcl::create<THVMLabel>(this, "LabelPassword", {10, 255, 170, 17}, QStringLiteral("gen_password"));
    EditPassword = vcl::create<QLineEdit>(this, "EditPassword", {10, 272, 170, 22});
    EditPassword->setEchoMode(QLineEdit::Password);

    LabelMessage = vcl::create<QLabel>(this, "LabelMessage", designedMessage);
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);
    QFont bold = LabelMessage->font();
    bold.setBold(true);
    LabelMessage->setFont(bold);

    CheckBoxRememberMe = vcl::create<THVMCheckBox>(this, "CheckBoxRememberMe", {10, 297, 220, 17},
                                                   QStringLiteral("form_login_remember"));
    LabelResendCreds = vcl::create<TLinkLabel>(this, "LabelResendCreds", {10, designedLinkTop, 381, 17},
                                               QStringLiteral("form_account_text17"));
    LabelResendCreds->OnClick = [this](QObject*) { LabelResendCredsClick(); };

    ButtonOK = vcl::create<THVMButton>(this, "ButtonOK", {236, designedButtonsTop, 75, 25},
                                       QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMButton>(this, "ButtonCancel", {316, designedButtonsTop, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

// The flow is reset before anything is displayed, so the outcome of an earlier attempt doesn't
// carry over. Clearing the message also brings the buttons, the link and the height back to their
// designed places before the form is centered.
void TFormLogin::FormShow() {
    flow_.reset();
    setWindowTitle(localizedText(QStringLiteral("form_login_title")));
    clearCredentials();
    setMessageText(QString());
    LabelVersion->setText(localizedText(QStringLiteral("gen_version")) + u' ' + fileVersion_);
    refreshCaptions(this);
    LabelCopyright->setText(localizedText(QStringLiteral("form_about_copyright")));
    // A remembered name fills the field, checks the box and puts the focus on the password.
    // Without one the box is unchecked and typing starts at the user name.
    const QString remembered = flow_.rememberedName();
    EditUsername->setText(remembered);
    CheckBoxRememberMe->setChecked(!remembered.isEmpty());
    (CheckBoxRememberMe->isChecked() ? EditPassword : EditUsername)->setFocus();
    centerOnScreen();
}

void TFormLogin::FormClose() {
    flow_.dialogClosed();
}

void TFormLogin::ButtonOKClick() {
    flow_.start(EditUsername->text(), EditPassword->text(), CheckBoxRememberMe->isChecked());
}

void TFormLogin::ButtonCancelClick() {
    close();
}

// The resend dialog opens modally on top, and this one stays open so the user can sign in
// afterwards.
void TFormLogin::LabelResendCredsClick() {
    if (FormResendCreds)
        FormResendCreds->showModal();
}

// The message label is missing from the list on purpose of use: its text stays in normal colors
// while the inputs are disabled. The wait cursor lasts until a call with true.
void TFormLogin::setControlsEnabled(bool enabled) {
    vcl::setScreenCursor(enabled ? Qt::ArrowCursor : Qt::WaitCursor);
    for (QWidget* control :
         std::initializer_list<QWidget*>{LabelUsername, EditUsername, LabelPassword, EditPassword, ButtonOK,
                                         ButtonCancel, CheckBoxRememberMe, LabelResendCreds})
        control->setEnabled(enabled);
}

// An empty identifier means clearing the message, so it skips the text lookup.
void TFormLogin::showMessage(const QString& textId) {
    setMessageText(textId.isEmpty() ? QString() : localizedText(textId));
}

void TFormLogin::showServiceError(const ServiceFailure& cause) {
    setMessageText(webServiceErrorText(cause));
}

// Example: a text 90 pixels high gives extra = 36. The buttons move to 306, the link to 306 + 25 +
// 4 = 335, and the client height becomes 335 + 17 + 3 = 355. With extra = 10 the link stays at 315
// and the height at 335, since the gap below the buttons absorbs up to 16 pixels. Positions are
// computed from the designed values, not the current ones, so repeated messages don't add up and a
// short one shrinks the dialog again.
void TFormLogin::setMessageText(const QString& text) {
    LabelMessage->setText(text);
    // The very tall rectangle lets the text wrap at the label's width without a limit on height.
    // The larger of this and the label's own measure is used, so that neither estimate cuts off a
    // line.
    const QRect wrapped = LabelMessage->fontMetrics().boundingRect(
        QRect(0, 0, designedMessage.width(), 100000), Qt::TextWordWrap | Qt::AlignHCenter, text);
    const int needed = std::max(wrapped.height(), LabelMessage->heightForWidth(designedMessage.width()));
    const int extra = std::max(0, needed - designedMessage.height());
    LabelMessage->resize(designedMessage.width(), designedMessage.height() + extra);
    ButtonOK->move(ButtonOK->x(), designedButtonsTop + extra);
    ButtonCancel->move(ButtonCancel->x(), designedButtonsTop + extra);
    const int linkTop = std::max(designedLinkTop, ButtonOK->y() + ButtonOK->height() + 4);
    LabelResendCreds->move(LabelResendCreds->x(), linkTop);
    setClientHeight(std::max(designedClientHeight, linkTop + LabelResendCreds->height() + 3));
}

// Used both by FormShow and by the flow through the view. The remember box is left as it is.
void TFormLogin::clearCredentials() {
    EditUsername->clear();
    EditPassword->clear();
}

void TFormLogin::closeDialog() {
    close();
}
