#pragma once

#include "accounts/CredentialResend.h"
#include "platform/vcl/Form.h"

class QLineEdit;
class THVMLabel;
namespace vcl {
class Button;
}

// Asks the service to e-mail a new password to the owner of a user name.
class TFormResendCreds : public vcl::Form, private CredentialResend::View {
    Q_OBJECT

public:
    explicit TFormResendCreds(QWidget* owner = nullptr);

    // The service calls (the program's asynchronous front by default).
    void setServices(AccountServices* services) { resend_.setServices(services); }

    THVMLabel* LabelInfo;
    THVMLabel* LabelUsername;
    QLineEdit* EditUsername;
    vcl::Button* ButtonOK;
    vcl::Button* ButtonCancel;

protected:
    void FormShow() override;
    void fitToCaptions();
    void FormClose() override;

private:
    void ButtonOKClick();
    void ButtonCancelClick();

    void setBusy(bool busy) override;
    void showMessage(const QString& textId, DialogIcon icon) override;
    void closeDialog() override;

    CredentialResend resend_;
};

// The program's one instance.
extern TFormResendCreds* FormResendCreds;
