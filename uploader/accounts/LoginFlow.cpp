/*
 * Signs the user in through a chain of service calls in which each success step starts the next
 * call or ends the attempt. An Attempt holds the arguments and answers of one chain, and attempt_
 * points to the one that still counts, so replacing or clearing it abandons the rest.
 * completeLogin(), checkVersionFailed() and endProgram() are the common ends, besides a rejected
 * account. The environment has to be set before start().
 */
#include "accounts/LoginFlow.h"

#include <algorithm>

namespace {

const QString missingCredentials = QStringLiteral("form_login_missings_creds");
const QString invalidCredentials = QStringLiteral("form_login_invalid_creds");
const QString expiredAccount = QStringLiteral("form_login_expired_account");

} // namespace

// The service calls read from and write to this storage through raw pointers. The bound
// continuations share its ownership, so it outlives attempt_ being cleared while a call runs.
struct LoginFlow::Attempt {
    QString applicationName;
    QString fileVersion;
    QString userName;
    bool rememberUserName = false;
    QString versionStatus;
    QString updateUrl;
    QString accountStatus;
    UserAccount account;
    TDateTime serverTime;
    int serviceOffset = 0;
    int localOffset = 0;
    std::vector<QString> timeZoneNames;
    bool saveResult = false;
};

LoginFlow::LoginFlow(View& view, QString applicationName, QString fileVersion)
    : view_(view), applicationName_(std::move(applicationName)), fileVersion_(std::move(fileVersion)),
      lifetime_(this) {}

LoginFlow::~LoginFlow() = default;

void LoginFlow::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
}

QString LoginFlow::rememberedName() const {
    return environment_.loadRememberedName ? environment_.loadRememberedName() : QString();
}

void LoginFlow::start(const QString& userName, const QString& password, bool rememberUserName) {
    // The results of an earlier login go first, so an attempt that fails early leaves no old
    // account or roles behind.
    loggedIn_ = false;
    account_ = UserAccount();
    attempt_.reset();
    view_.showMessage(QString());
    if (userName.isEmpty() || password.isEmpty()) {
        view_.showMessage(missingCredentials);
        return;
    }
    attempt_ = std::make_shared<Attempt>();
    attempt_->applicationName = applicationName_;
    attempt_->fileVersion = fileVersion_;
    attempt_->userName = userName;
    attempt_->rememberUserName = rememberUserName;
    view_.setControlsEnabled(false);
    // Must come before the first call, since the service uses these credentials for every later
    // request.
    environment_.services->setCredentials(userName, password);
    started(environment_.services->checkVersion(&attempt_->applicationName, &attempt_->fileVersion,
                                                &attempt_->versionStatus, &attempt_->updateUrl,
                                                next(&LoginFlow::checkVersionSucceed), failure()));
}

// After a complete login there is nothing to undo: completeLogin() has already cleared the edits,
// and the credentials must stay for the session. In other cases the attempt is dropped, and its
// late answer will find it no longer current.
void LoginFlow::dialogClosed() {
    if (!attempt_ && loggedIn_)
        return;
    attempt_.reset();
    if (!loggedIn_)
        environment_.services->setCredentials(QString(), QString());
    view_.clearCredentials();
    view_.setControlsEnabled(true);
}

// Compares the role text exactly, including case. An account without roles has none of them.
bool LoginFlow::hasRole(const QString& role) const {
    return std::find(account_.roles.begin(), account_.roles.end(), role) != account_.roles.end();
}

// Ties the step to the present attempt, so attempt_ must be set when this is called. The step is
// skipped if another attempt, or none, is current by the time the answer arrives.
AccountServices::Continuation LoginFlow::next(Step step) {
    return lifetime_.bind(attempt_, [step](LoginFlow& flow, Attempt& attempt) {
        if (flow.isCurrent(attempt))
            (flow.*step)(attempt);
    });
}

AccountServices::Continuation LoginFlow::failure() {
    return lifetime_.bind(attempt_, [](LoginFlow& flow, Attempt& attempt) {
        if (flow.isCurrent(attempt))
            flow.checkVersionFailed(flow.environment_.services->lastFailure());
    });
}

// Passes an empty cause, because lastFailure() would describe some earlier call.
void LoginFlow::started(bool accepted) {
    // A refused start means another call runs; this attempt gets no answer.
    if (!accepted)
        checkVersionFailed(ServiceFailure());
}

void LoginFlow::checkVersionSucceed(Attempt& attempt) {
    const QString status = attempt.versionStatus;
    if (status == statusUnsupported || status == statusOutOfDate) {
        // The controls are enabled while the update is offered, so the attempt may be abandoned or
        // replaced before runUpdate returns. That is why isCurrent() is asked again; the reference
        // itself stays valid through the running continuation.
        view_.setControlsEnabled(true);
        const bool updated = environment_.runUpdate && environment_.runUpdate(attempt.updateUrl);
        if (!isCurrent(attempt))
            return;
        if (updated) {
            endProgram();
            return;
        }
        // Without an update, an unsupported version ends the program, while an outdated one goes
        // on to the account check.
        if (status == statusUnsupported) {
            if (environment_.showUpdateRequiredMessage)
                environment_.showUpdateRequiredMessage();
            endProgram();
            return;
        }
        view_.setControlsEnabled(false);
    }
    started(environment_.services->isAccountValid(&attempt.accountStatus,
                                                  next(&LoginFlow::isAccountValidSucceed), failure()));
}

void LoginFlow::isAccountValidSucceed(Attempt& attempt) {
    if (attempt.accountStatus == statusValid) {
        started(environment_.services->getUserInfo(&attempt.account, &attempt.serverTime,
                                                   &attempt.serviceOffset,
                                                   next(&LoginFlow::getUserInfoSucceed), failure()));
        return;
    }
    // Only attempt_ lets go here; the running continuation still owns the storage, so
    // accountStatus can be read below.
    attempt_.reset();
    view_.setControlsEnabled(true);
    // Every status other than the valid and the invalid-credentials text is shown as an expired
    // account.
    view_.showMessage(attempt.accountStatus == statusInvalidCredentials ? invalidCredentials
                                                                        : expiredAccount);
}

// account_ is filled before the login is complete, so loggedIn() and not the account tells whether
// the user is signed in.
void LoginFlow::getUserInfoSucceed(Attempt& attempt) {
    account_ = attempt.account;
    environment_.setReferenceTime(attempt.serverTime);
    attempt.localOffset = environment_.timeZoneBias();
    started(environment_.services->getTimeZoneNames(attempt.localOffset, &attempt.timeZoneNames,
                                                    next(&LoginFlow::getTimeZoneNamesSucceed), failure()));
}

void LoginFlow::getTimeZoneNamesSucceed(Attempt& attempt) {
    const std::vector<QString>& names = attempt.timeZoneNames;
    if (std::find(names.begin(), names.end(), account_.timeZoneName) != names.end()) {
        completeLogin(attempt);
        return;
    }
    // Without a chooser the result is the same as a cancelled choice: the login completes and the
    // account keeps its zone name.
    const std::optional<QString> chosen =
        environment_.chooseTimeZone ? environment_.chooseTimeZone(names) : std::nullopt;
    // The attempt may have been abandoned while the choice was open.
    if (!isCurrent(attempt))
        return;
    if (!chosen) {
        completeLogin(attempt);
        return;
    }
    account_.timeZoneName = *chosen;
    // The call gets the attempt's copy rather than account_, which a new start() would reset while
    // the call still uses it.
    attempt.account = account_;
    started(environment_.services->setUserInfo(&attempt.account, nullptr, nullptr, &attempt.saveResult,
                                               next(&LoginFlow::setUserInfoSucceed), failure()));
}

void LoginFlow::setUserInfoSucceed(Attempt& attempt) {
    // The login does not depend on whether the service stored the zone.
    completeLogin(attempt);
}

// Despite its name, this ends the attempt for a failed or refused call at any stage of the chain.
// The credentials stay set until the next start() or dialogClosed().
void LoginFlow::checkVersionFailed(const ServiceFailure& cause) {
    attempt_.reset();
    view_.setControlsEnabled(true);
    view_.showServiceError(cause);
}

void LoginFlow::completeLogin(Attempt& attempt) {
    // Without the option an empty name is stored, which forgets the one remembered before.
    if (environment_.storeRememberedName)
        environment_.storeRememberedName(attempt.rememberUserName ? attempt.userName : QString());
    view_.setControlsEnabled(true);
    view_.clearCredentials();
    // Both must be settled before closeDialog(): a dialogClosed() that follows would otherwise
    // take the login for abandoned and clear the credentials.
    loggedIn_ = true;
    attempt_.reset();
    view_.closeDialog();
}

// loggedIn_ is still false here, so a dialogClosed() that follows clears the service credentials.
// The dialog is closed before the main window.
void LoginFlow::endProgram() {
    attempt_.reset();
    view_.setControlsEnabled(true);
    view_.closeDialog();
    if (environment_.closeMainWindow)
        environment_.closeMainWindow();
}
