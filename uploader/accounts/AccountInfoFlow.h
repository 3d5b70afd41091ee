#pragma once

#include "accounts/AccountInput.h"
#include "accounts/AccountServices.h"
#include "accounts/FlowLifetime.h"
#include "shell/controls/DialogChoices.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The account window's steps: load the account and the zone names for this computer's offset,
// check the edits, save them, and on success make the saved account the current one and switch
// the session's credentials when the user name or password changed.
//
// A load abandoned by closing the window is ignored when it ends. A save that ends after the
// window closed is still taken over (the server has stored it), unless the session has changed
// meanwhile; only its messages are dropped.
class AccountInfoFlow {
public:
    struct Environment {
        AccountServices* services = nullptr;
        std::function<int()> timeZoneBias;
        // Makes the saved account the program's current account.
        std::function<void(const UserAccount&)> adoptAccount;
    };

    struct Fields {
        std::vector<QString> timeZoneNames;
        int selectedTimeZone = -1;
        QString firstName;
        QString lastName;
        QString email;
        QString userName;
    };

    class View {
    public:
        virtual ~View() = default;
        // Every edit, the zone list and both buttons, with the hourglass while disabled.
        virtual void setControlsEnabled(bool enabled) = 0;
        virtual void showFields(const Fields& fields) = 0;
        // A message box by text identifier.
        virtual void showMessage(const QString& textId, DialogIcon icon) = 0;
        // The web-service error message box with what is known of its cause.
        virtual void showServiceError(const ServiceFailure& cause) = 0;
        virtual void focus(AccountField field) = 0;
        virtual void closeDialog() = 0;
    };

    explicit AccountInfoFlow(View& view);

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // The window is shown: fetch the account, then the zone names.
    void load();
    // OK.
    void save(const AccountInput& input);
    // The window closed.
    void dialogClosed();

    bool callRunning() const;

private:
    struct Showing;
    struct Save;
    using Step = void (AccountInfoFlow::*)(Showing&);

    AccountServices::Continuation next(Step step);
    AccountServices::Continuation failure();
    void started(bool accepted);
    void getUserInfoSucceed(Showing& showing);
    void getTimeZoneNamesSucceed(Showing& showing);
    void setUserInfoSucceed(Save& save);
    void callFailed(const ServiceFailure& cause);
    bool isCurrent(const Showing& showing) const { return showing_.get() == &showing; }

    View& view_;
    Environment environment_;
    std::shared_ptr<Showing> showing_;
    FlowLifetime<AccountInfoFlow> lifetime_;
};
