#pragma once

#include "accounts/LoginFlow.h"
#include "platform/vcl/Form.h"

class QLabel;
class QLineEdit;
class TLinkLabel;
class THVMButton;
class THVMCheckBox;
class THVMLabel;

// The modal dialog through which the user signs in to the analysis service. The caller shows it
// and reads loggedIn(); the account of the last complete login stays as the program's current
// account (hasRole, account()). The password is never stored; the user name only when asked.
class TFormLogin : public vcl::Form, private LoginFlow::View {
    Q_OBJECT

public:
    explicit TFormLogin(QWidget* owner = nullptr);

    // What the login reaches outside itself. By default: the program's service front, the
    // options, the reference clock, the time-zone dialog and the update-required message; the
    // main window adds how it closes and the update window.
    void setEnvironment(LoginFlow::Environment environment) { flow_.setEnvironment(std::move(environment)); }
    const LoginFlow::Environment& environment() const { return flow_.environment(); }

    bool loggedIn() const { return flow_.loggedIn(); }
    bool hasRole(const QString& role) const { return flow_.hasRole(role); }
    UserAccount& account() { return flow_.account(); }
    bool attemptRunning() const { return flow_.attemptRunning(); }

    QLabel* ImageProduct;
    QLabel* LabelCopyright;
    QLabel* LabelVersion;
    THVMLabel* LabelUsername;
    QLineEdit* EditUsername;
    THVMLabel* LabelPassword;
    QLineEdit* EditPassword;
    QLabel* LabelMessage;
    TLinkLabel* LabelResendCreds;
    THVMCheckBox* CheckBoxRememberMe;
    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void ButtonOKClick();
    void ButtonCancelClick();
    void LabelResendCredsClick();

    void setControlsEnabled(bool enabled) override;
    void showMessage(const QString& textId) override;
    void showServiceError(const ServiceFailure& cause) override;
    // Shows the message and makes room for all of it.
    void setMessageText(const QString& text);
    void clearCredentials() override;
    void closeDialog() override;

    const QString fileVersion_;
    LoginFlow flow_;
};

// The program's one instance.
extern TFormLogin* FormLogin;
