#pragma once

#include "accounts/AccountServices.h"
#include "accounts/FlowLifetime.h"
#include "shell/controls/DialogChoices.h"

#include <QString>
#include <memory>

// Asks the service to e-mail a new password for a user name, and says what the answer means.
// OK stays disabled while the request runs; an answer that arrives after the dialog closed is
// ignored.
class CredentialResend {
public:
    class View {
    public:
        virtual ~View() = default;
        // Hourglass and OK disabled while a request runs.
        virtual void setBusy(bool busy) = 0;
        // A message box by text identifier.
        virtual void showMessage(const QString& textId, DialogIcon icon) = 0;
        virtual void closeDialog() = 0;
    };

    struct Reply {
        QString messageId;
        DialogIcon icon;
        bool closesDialog;
        friend bool operator==(const Reply&, const Reply&) = default;
    };
    // What the service's result text means for the user.
    static Reply replyFor(const QString& result);
    // A call that did not go through.
    static Reply failureReply();

    CredentialResend(View& view, AccountServices* services);

    void setServices(AccountServices* services) { services_ = services; }
    // OK: sends the name as typed; an empty name is refused with a message.
    void send(const QString& userName);
    // The dialog closed or was shown again.
    void abandon();
    bool running() const { return request_ != nullptr; }

private:
    struct Request {
        QString userName;
        QString result;
    };
    void finish(const Reply& reply);

    View& view_;
    AccountServices* services_;
    std::shared_ptr<Request> request_;
    FlowLifetime<CredentialResend> lifetime_;
};
