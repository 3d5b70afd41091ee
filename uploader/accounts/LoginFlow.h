#pragma once

#include "accounts/AccountServices.h"
#include "accounts/FlowLifetime.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The sign-in chain of the login dialog, one service call at a time: the version check (with the
// update it may offer), the account check, the account with the server's clock, and a time zone
// the service knows. It keeps the account of the last complete login as the program's current
// account.
//
// Each attempt keeps its answers in storage of its own, so a call abandoned by Cancel or by a
// new attempt never writes into the next one, and its late answer is ignored.
class LoginFlow {
public:
    struct Environment {
        AccountServices* services = nullptr;
        // The remembered login name option.
        std::function<QString()> loadRememberedName;
        std::function<void(const QString&)> storeRememberedName;
        std::function<void(TDateTime)> setReferenceTime;
        // This computer's offset from UTC in minutes (local = UTC + offset).
        std::function<int()> timeZoneBias;
        // Offers these zone names; the chosen one, or nothing when the choice was cancelled.
        std::function<std::optional<QString>(const std::vector<QString>& names)> chooseTimeZone;
        // Offers the update at this address; true when an update was started.
        std::function<bool(const QString& updateUrl)> runUpdate;
        std::function<void()> showUpdateRequiredMessage;
        // Closes the main window, which ends the program.
        std::function<void()> closeMainWindow;
    };

    // What the dialog shows of the chain.
    class View {
    public:
        virtual ~View() = default;
        // The controls that could start a call, with the hourglass while disabled.
        virtual void setControlsEnabled(bool enabled) = 0;
        // The dialog's message label, by text identifier; empty clears it.
        virtual void showMessage(const QString& textId) = 0;
        // The web-service error message with what is known of its cause.
        virtual void showServiceError(const ServiceFailure& cause) = 0;
        // Empties the user name and password edits.
        virtual void clearCredentials() = 0;
        virtual void closeDialog() = 0;
    };

    LoginFlow(View& view, QString applicationName, QString fileVersion);
    ~LoginFlow();
    LoginFlow(const LoginFlow&) = delete;
    LoginFlow& operator=(const LoginFlow&) = delete;

    void setEnvironment(Environment environment);
    const Environment& environment() const { return environment_; }

    // The remembered login name; empty when none.
    QString rememberedName() const;
    // The dialog is shown again: not logged in.
    void reset() { loggedIn_ = false; }
    // OK: starts an attempt with the texts as typed.
    void start(const QString& userName, const QString& password, bool rememberUserName);
    // The dialog closed: a running attempt is abandoned, and without a complete login the
    // service credentials are cleared.
    void dialogClosed();

    bool loggedIn() const { return loggedIn_; }
    bool attemptRunning() const { return attempt_ != nullptr; }
    bool hasRole(const QString& role) const;
    UserAccount& account() { return account_; }
    const UserAccount& account() const { return account_; }

    static inline const QString statusUnsupported = QStringLiteral("Unsupported");
    static inline const QString statusOutOfDate = QStringLiteral("OutOfDate");
    static inline const QString statusValid = QStringLiteral("Valid");
    static inline const QString statusInvalidCredentials = QStringLiteral("Invalid credentials");

private:
    struct Attempt;
    using Step = void (LoginFlow::*)(Attempt&);

    AccountServices::Continuation next(Step step);
    AccountServices::Continuation failure();
    void started(bool accepted);
    void checkVersionSucceed(Attempt& attempt);
    void isAccountValidSucceed(Attempt& attempt);
    void getUserInfoSucceed(Attempt& attempt);
    void getTimeZoneNamesSucceed(Attempt& attempt);
    void setUserInfoSucceed(Attempt& attempt);
    void checkVersionFailed(const ServiceFailure& cause);
    void completeLogin(Attempt& attempt);
    void endProgram();
    bool isCurrent(const Attempt& attempt) const { return attempt_.get() == &attempt; }

    View& view_;
    Environment environment_;
    const QString applicationName_;
    const QString fileVersion_;
    bool loggedIn_ = false;
    UserAccount account_;
    std::shared_ptr<Attempt> attempt_;
    FlowLifetime<LoginFlow> lifetime_;
};
