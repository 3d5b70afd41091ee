/*
 * Loads and saves the account window's data through chains of asynchronous service calls. load()
 * makes a fresh Showing and fetches the account into it, and the step that follows asks for the
 * zone names and then fills the window. save() checks the input against that Showing and sends an
 * edited copy held in its own Save. callRunning spans a whole chain and blocks a second save,
 * while isCurrent() tells whether an answer still belongs to the window on screen. The environment
 * has to be set before load().
 */
#include "accounts/AccountInfoFlow.h"

#include <algorithm>

namespace {

const QString userNameTaken = QStringLiteral("form_account_text16");

} // namespace

// The storage of one load: the service calls write into it through raw pointers, and their
// continuations keep it alive. Its address also serves as the identity that isCurrent() compares.
struct AccountInfoFlow::Showing {
    UserAccount account;
    TDateTime serverTime;
    int serverOffset = 0;
    int localOffset = 0;
    std::vector<QString> timeZoneNames;
    bool callRunning = false;
};

// Owns everything a setUserInfo call points at, so the call can end properly after the window has
// closed and its Showing is gone.
struct AccountInfoFlow::Save {
    // Weak, so that a pending save does not prolong a closed window's Showing.
    std::weak_ptr<Showing> showing;
    QString sessionUserName;
    UserAccount editedAccount;
    QString newUserName;
    QString newPassword;
    bool userInfoOk = false;
};

AccountInfoFlow::AccountInfoFlow(View& view) : view_(view), lifetime_(this) {}

void AccountInfoFlow::load() {
    // A new object for each load makes late answers of an earlier load fail isCurrent(), even when
    // the same window is shown again.
    showing_ = std::make_shared<Showing>();
    view_.setControlsEnabled(false);
    // Set before the start, because a refused start goes straight to callFailed(), which clears it
    // again.
    showing_->callRunning = true;
    started(environment_.services->getUserInfo(&showing_->account, &showing_->serverTime,
                                               &showing_->serverOffset,
                                               next(&AccountInfoFlow::getUserInfoSucceed), failure()));
}

void AccountInfoFlow::save(const AccountInput& input) {
    if (!showing_ || showing_->callRunning)
        return;
    AccountServices& services = *environment_.services;
    if (const auto problem = validateAccountInput(input, services.password())) {
        view_.showMessage(problem->messageId, DialogIcon::Information);
        view_.focus(problem->focus);
        return;
    }
    auto save = std::make_shared<Save>();
    save->showing = showing_;
    save->sessionUserName = services.userName();
    save->editedAccount = editedAccount(showing_->account, input);
    save->newUserName = input.userName;
    save->newPassword = input.newPassword;
    view_.setControlsEnabled(false);
    showing_->callRunning = true;
    // A null pointer means "not sent": an unchanged user name or an empty password field leaves
    // that credential alone. Both pointers lead into *save, which the continuations hold until the
    // call has ended.
    const QString* newUserName = save->newUserName != save->sessionUserName ? &save->newUserName : nullptr;
    const QString* newPassword = save->newPassword.isEmpty() ? nullptr : &save->newPassword;
    // The success continuation is bound to the Save and not filtered by isCurrent(), so the saved
    // account is taken over even when the window has closed.
    started(services.setUserInfo(
        &save->editedAccount, newUserName, newPassword, &save->userInfoOk,
        lifetime_.bind(save, [](AccountInfoFlow& flow, Save& done) { flow.setUserInfoSucceed(done); }),
        lifetime_.bind(save, [](AccountInfoFlow& flow, Save& done) {
            if (const auto showing = done.showing.lock(); showing && flow.isCurrent(*showing))
                flow.callFailed(flow.environment_.services->lastFailure());
        })));
}

bool AccountInfoFlow::callRunning() const {
    return showing_ && showing_->callRunning;
}

// The answer still pending will no longer find its Showing current and so won't enable the
// controls; that has to happen here.
void AccountInfoFlow::dialogClosed() {
    if (showing_ && showing_->callRunning)
        view_.setControlsEnabled(true);
    showing_.reset();
}

// Wraps a step so that it runs only while the Showing it was started for is current. It binds
// showing_ as it is now, so call it only while one is set.
AccountServices::Continuation AccountInfoFlow::next(Step step) {
    return lifetime_.bind(showing_, [step](AccountInfoFlow& flow, Showing& showing) {
        if (flow.isCurrent(showing))
            (flow.*step)(showing);
    });
}

AccountServices::Continuation AccountInfoFlow::failure() {
    return lifetime_.bind(showing_, [](AccountInfoFlow& flow, Showing& showing) {
        if (flow.isCurrent(showing))
            flow.callFailed(flow.environment_.services->lastFailure());
    });
}

// A refused start is followed by no continuation, so the chain has to be ended here or the
// controls would stay disabled. The cause is left empty because lastFailure() speaks of an earlier
// call.
void AccountInfoFlow::started(bool accepted) {
    // Refused while another window's call runs: nothing was sent.
    if (!accepted)
        callFailed(ServiceFailure());
}

// callRunning stays true between the two calls, so save() can't slip in before the zone names have
// arrived.
void AccountInfoFlow::getUserInfoSucceed(Showing& showing) {
    showing.localOffset = environment_.timeZoneBias();
    // getTimeZoneNames appends to the list.
    showing.timeZoneNames.clear();
    started(environment_.services->getTimeZoneNames(showing.localOffset, &showing.timeZoneNames,
                                                    next(&AccountInfoFlow::getTimeZoneNamesSucceed),
                                                    failure()));
}

void AccountInfoFlow::getTimeZoneNamesSucceed(Showing& showing) {
    showing.callRunning = false;
    view_.setControlsEnabled(true);
    const UserAccount& account = showing.account;
    const auto& names = showing.timeZoneNames;
    // For the names {A, B, C} and the account's zone B the index is 1; a zone missing from the
    // list gives -1, which means no selection.
    const auto match = std::find(names.begin(), names.end(), account.timeZoneName);
    view_.showFields({names, match == names.end() ? -1 : int(match - names.begin()),
                      account.firstName.value_or(QString()), account.lastName.value_or(QString()),
                      account.email.value_or(QString()), environment_.services->userName()});
}

// Arriving here means only that the call went through; userInfoOk says whether the service
// accepted the change.
void AccountInfoFlow::setUserInfoSucceed(Save& save) {
    const auto showing = save.showing.lock();
    const bool current = showing && isCurrent(*showing);
    if (current) {
        showing->callRunning = false;
        view_.setControlsEnabled(true);
    }
    if (!save.userInfoOk) {
        if (current) {
            view_.showMessage(userNameTaken, DialogIcon::Warning);
            view_.focus(AccountField::UserName);
        }
        return;
    }
    AccountServices& services = *environment_.services;
    // A late answer after a logout or another login belongs to no session any more.
    if (services.userName() != save.sessionUserName)
        return;
    environment_.adoptAccount(save.editedAccount);
    // The credentials follow only after the server has accepted them. With a new name and an empty
    // password field, the session's present password is kept with the new name.
    if (save.newUserName != services.userName() || !save.newPassword.isEmpty())
        services.setCredentials(save.newUserName,
                                save.newPassword.isEmpty() ? services.password() : save.newPassword);
    if (current)
        view_.closeDialog();
}

// showing_ is kept, so after a failed save OK can be pressed again with the same loaded account.
void AccountInfoFlow::callFailed(const ServiceFailure& cause) {
    if (showing_)
        showing_->callRunning = false;
    view_.setControlsEnabled(true);
    view_.showServiceError(cause);
}
