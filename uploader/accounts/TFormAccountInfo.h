#pragma once

#include "accounts/AccountInfoFlow.h"
#include "platform/vcl/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class THVMButton;
class THVMLabel;

// Shows and changes the logged-in user's own account: names, e-mail, user name, time zone and
// password. The saved account becomes the login's current account, and a changed user name or
// password becomes the session's credentials. Its fields are emptied whenever it closes.
class TFormAccountInfo : public vcl::Form, private AccountInfoFlow::View {
    Q_OBJECT

public:
    explicit TFormAccountInfo(QWidget* owner = nullptr);

    // What the window reaches outside itself (by default the program's service front, this
    // computer's offset and the login dialog's account).
    void setEnvironment(AccountInfoFlow::Environment environment) {
        flow_.setEnvironment(std::move(environment));
    }

    THVMLabel* LabelHeading;
    QLineEdit* EditAccountFirstname;
    QLineEdit* EditAccountLastname;
    QLineEdit* EditAccountEmail;
    QLineEdit* EditAccountUsername;
    QLineEdit* EditAccountOldPassword;
    QLineEdit* EditAccountNewPasswordOne;
    QLineEdit* EditAccountNewPasswordTwo;
    QComboBox* ComboBoxTimeZone;
    THVMLabel* LabelPasswordHint;
    THVMLabel* LabelChangeHint;
    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void ButtonOKClick();
    void ButtonCancelClick();
    void clearFields();

    void setControlsEnabled(bool enabled) override;
    void showFields(const AccountInfoFlow::Fields& fields) override;
    void showMessage(const QString& textId, DialogIcon icon) override;
    void showServiceError(const ServiceFailure& cause) override;
    void focus(AccountField field) override;
    void closeDialog() override;

    QWidget* control(AccountField field) const;

    AccountInfoFlow flow_;
};

// The program's one instance.
extern TFormAccountInfo* FormAccountInfo;
