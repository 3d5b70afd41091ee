/*
 * Builds the account dialog and serves as the view of an AccountInfoFlow, which decides what to
 * load, check and save. Showing the form starts the load, and the flow answers through showFields.
 * OK gathers the widgets' contents into one AccountInput and hands it to the flow, which reports
 * back through messages, focus changes or closeDialog. Closing informs the flow first and then
 * empties the widgets, so each showing depends on a new load to fill the names and the zone list.
 */
#include "accounts/TFormAccountInfo.h"

#include "accounts/FormTexts.h"
#include "accounts/TFormLogin.h"
#include "accounts/ThreadedAccountServices.h"
#include "accounts/TimeZoneCombo.h"
#include "platform/vcl/ControlGrowth.h"
#include "platform/vcl/Cursor.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceFailureText.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

TFormAccountInfo* FormAccountInfo = nullptr;

namespace {

// Kept as a text identifier, not as finished text, so each use looks it up in the interface
// language of that moment.
const QString accountTitle = QStringLiteral("form_account_text8");
// Row n starts at 36 + n * 28. The time zone takes row 7, so it starts at 232 and its 22-pixel box
// ends at 254, ten pixels above the first hint at 264. An eighth input row would run into the
// hints.
constexpr int rowTop = 36;
constexpr int rowHeight = 28;

// The label sits 3 pixels lower than the edit so that their texts line up. The parent owns both
// widgets; being a child of the form is also what lets clearFields and setControlsEnabled find the
// edit.
QLineEdit* addRow(QWidget* parent, int row, const char* labelId, const char* name, bool masked = false) {
    auto* label = new THVMLabel(parent, QString::fromLatin1(labelId));
    label->setGeometry(10, rowTop + row * rowHeight + 3, 150, 17);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(165, rowTop + row * rowHeight, 245, 22);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The picture and the text share the same top. The text area is 30 pixels high and wraps, and the
// two hints are placed 32 pixels apart, so a taller hint would overlap the next one.
THVMLabel* addHint(QWidget* parent, int top, const char* textId) {
    auto* picture = new QLabel(parent);
    picture->setGeometry(10, top, 16, 16);
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    auto* hint = new THVMLabel(parent, QString::fromLatin1(textId));
    hint->setGeometry(32, top, 378, 30);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    hint->setPalette(palette);
    return hint;
}

// FormLogin is looked up when an account is handed over, not when this environment is built, so
// the login dialog may be created after this form. Without a login dialog the account is dropped.
AccountInfoFlow::Environment accountInfoEnvironment() {
    return {&ThreadedAccountServices::global(), [] { return TCommon::getTimeZoneBias(); },
            [](const UserAccount& account) {
                if (FormLogin)
                    FormLogin->account() = account;
            }};
}

} // namespace

// The flow receives this form as its view before any widget exists, so nothing may make the flow
// call back until the constructor has finished.
TFormAccountInfo::TFormAccountInfo(QWidget* owner) : vcl::Form(owner), flow_(*this) {
    setObjectName(QStringLiteral("FormAccountInfo"));
    setClientSize(420, 367);
    flow_.setEnvironment(accountInfoEnvironment());

    LabelHeading = new THVMLabel(this, QStringLiteral("form_account_text1"));
    LabelHeading->setGeometry(10, 10, 400, 17);
    EditAccountFirstname = addRow(this, 0, "form_search_user_text3", "EditAccountFirstname");
    EditAccountLastname = addRow(this, 1, "form_search_user_text4", "EditAccountLastname");
    EditAccountEmail = addRow(this, 2, "form_account_text2", "EditAccountEmail");
    EditAccountUsername = addRow(this, 3, "gen_username", "EditAccountUsername");
    EditAccountOldPassword = addRow(this, 4, "form_account_text3", "EditAccountOldPassword", true);
    EditAccountNewPasswordOne = addRow(this, 5, "form_account_text4", "EditAccountNewPasswordOne", true);
    EditAccountNewPasswordTwo = addRow(this, 6, "form_account_text5", "EditAccountNewPasswordTwo", true);
    auto* zoneLabel = new THVMLabel(this, QStringLiteral("form_time_zone_text3"));
    zoneLabel->setGeometry(10, rowTop + 7 * rowHeight + 3, 150, 17);
    ComboBoxTimeZone = new QComboBox(this);
    ComboBoxTimeZone->setObjectName(QStringLiteral("ComboBoxTimeZone"));
    ComboBoxTimeZone->setGeometry(165, rowTop + 7 * rowHeight, 245, 22);

    LabelPasswordHint = addHint(this, 264, "form_account_text6");
    LabelChangeHint = addHint(this, 296, "form_account_text7");

    ButtonOK = new THVMButton(this, QStringLiteral("gen_button_ok"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setGeometry(254, 334, 75, 25);
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = new THVMButton(this, QStringLiteral("gen_button_cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(335, 334, 75, 25);
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

// Loading comes last, so captions and position are settled before the flow can call back to
// disable the controls or fill the fields.
void TFormAccountInfo::FormShow() {
    setWindowTitle(localizedText(accountTitle));
    refreshCaptions(this);
    centerOnScreen();
    flow_.load();
}

// The flow hears of the closing before the fields go. Clearing also removes the three typed
// passwords, so they don't stay in the hidden form's widgets.
void TFormAccountInfo::FormClose() {
    flow_.dialogClosed();
    clearFields();
}

void TFormAccountInfo::ButtonOKClick() {
    AccountInput input;
    input.firstName = EditAccountFirstname->text();
    input.lastName = EditAccountLastname->text();
    input.email = EditAccountEmail->text();
    input.userName = EditAccountUsername->text();
    input.oldPassword = EditAccountOldPassword->text();
    input.newPassword = EditAccountNewPasswordOne->text();
    input.newPasswordRepeat = EditAccountNewPasswordTwo->text();
    // The index is -1 when no zone is chosen or the list is still empty; input.timeZone then keeps
    // its initial value.
    if (ComboBoxTimeZone->currentIndex() >= 0)
        input.timeZone = selectedTimeZoneId(*ComboBoxTimeZone);
    flow_.save(input);
}

void TFormAccountInfo::ButtonCancelClick() {
    close();
}

// Edits are found by type, so one added to the form later is cleared as well. Clearing the combo
// removes its entries, not just the selection, and showFields has to fill it again.
void TFormAccountInfo::clearFields() {
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    ComboBoxTimeZone->clear();
}

// A call with false must be followed by one with true, or the wait cursor and the disabled buttons
// remain. Cancel is disabled too, so the user can't use it while the flow is busy.
void TFormAccountInfo::setControlsEnabled(bool enabled) {
    vcl::setScreenCursor(enabled ? Qt::ArrowCursor : Qt::WaitCursor);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setEnabled(enabled);
    ComboBoxTimeZone->setEnabled(enabled);
    ButtonOK->setEnabled(enabled);
    ButtonCancel->setEnabled(enabled);
}

// The combo is filled before it is widened, because the growth depends on the entries. The
// password fields are left alone, as Fields supplies nothing for them here.
void TFormAccountInfo::showFields(const AccountInfoFlow::Fields& fields) {
    fillTimeZoneCombo(*ComboBoxTimeZone, fields.timeZoneNames, fields.selectedTimeZone);
    // The designed width is the smallest; every zone name reads whole.
    vcl::growToShowAllEntries(*ComboBoxTimeZone);
    EditAccountFirstname->setText(fields.firstName);
    EditAccountLastname->setText(fields.lastName);
    EditAccountEmail->setText(fields.email);
    EditAccountUsername->setText(fields.userName);
}

void TFormAccountInfo::showMessage(const QString& textId, DialogIcon icon) {
    showMessageBox(textId, accountTitle, icon, true);
}

// The error text is already composed, so the title is localized here as well and the last argument
// is false. In showMessage both strings are identifiers and that argument is true.
void TFormAccountInfo::showServiceError(const ServiceFailure& cause) {
    showMessageBox(webServiceErrorText(cause), localizedText(accountTitle), DialogIcon::Warning, false);
}

void TFormAccountInfo::focus(AccountField field) {
    control(field)->setFocus();
}

// TimeZone leaves the switch and reaches the final return, which gives every path a widget, so
// focus can use the result without a null check.
QWidget* TFormAccountInfo::control(AccountField field) const {
    switch (field) {
    case AccountField::FirstName:
        return EditAccountFirstname;
    case AccountField::LastName:
        return EditAccountLastname;
    case AccountField::Email:
        return EditAccountEmail;
    case AccountField::UserName:
        return EditAccountUsername;
    case AccountField::OldPassword:
        return EditAccountOldPassword;
    case AccountField::NewPassword:
        return EditAccountNewPasswordOne;
    case AccountField::NewPasswordRepeat:
        return EditAccountNewPasswordTwo;
    case AccountField::TimeZone:
        break;
    }
    return ComboBoxTimeZone;
}

void TFormAccountInfo::closeDialog() {
    close();
}
