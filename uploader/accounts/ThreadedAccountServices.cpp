/*
 * Passes each account call to the asynchronous front as a small lambda, which the shared start
 * helper hands over together with the two continuations. The credentials take a different path:
 * they are read and written directly on the facade, with no continuation involved. Both objects
 * are held by reference, so they must outlive this one.
 */
#include "accounts/ThreadedAccountServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/WSApi.h"

// The instance is built on the first call, and C++ guarantees that this happens once even when
// threads race for it. The first call also fetches both global objects it refers to.
ThreadedAccountServices& ThreadedAccountServices::global() {
    static ThreadedAccountServices instance(ThreadedWSApi::global(), WSApi::global());
    return instance;
}

template <class Start>
bool ThreadedAccountServices::start(Start&& startCall, Continuation onSuccess, Continuation onFailure) {
    // The continuations are moved on, so they are empty here afterwards and must not be used again
    // in this method.
    return startWithContinuations(front_, std::forward<Start>(startCall), std::move(onSuccess),
                                  std::move(onFailure));
}

bool ThreadedAccountServices::checkVersion(const QString* product, const QString* version, QString* status,
                                           QString* updateUrl, Continuation onSuccess,
                                           Continuation onFailure) {
    // The lambda captures this method's parameters by reference, so it must run before start
    // returns. The other calls below follow the same pattern; keeping such a lambda for later
    // would leave it reading parameters that no longer exist.
    return start([&] { return front_.checkVersion(product, version, status, updateUrl); },
                 std::move(onSuccess), std::move(onFailure));
}

bool ThreadedAccountServices::isAccountValid(QString* status, Continuation onSuccess,
                                             Continuation onFailure) {
    return start([&] { return front_.isAccountValid(status); }, std::move(onSuccess), std::move(onFailure));
}

bool ThreadedAccountServices::getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset,
                                          Continuation onSuccess, Continuation onFailure) {
    return start([&] { return front_.getUserInfo(account, serverTime, timeZoneOffset); },
                 std::move(onSuccess), std::move(onFailure));
}

bool ThreadedAccountServices::getTimeZoneNames(int offset, std::vector<QString>* names,
                                               Continuation onSuccess, Continuation onFailure) {
    return start([&] { return front_.getTimeZoneNames(offset, names); }, std::move(onSuccess),
                 std::move(onFailure));
}

bool ThreadedAccountServices::setUserInfo(const UserAccount* account, const QString* newUserName,
                                          const QString* newPassword, bool* ok, Continuation onSuccess,
                                          Continuation onFailure) {
    return start([&] { return front_.setUserInfo(account, newUserName, newPassword, ok); },
                 std::move(onSuccess), std::move(onFailure));
}

bool ThreadedAccountServices::resendPassword(const QString* userName, QString* result, Continuation onSuccess,
                                             Continuation onFailure) {
    return start([&] { return front_.resendPassword(userName, result); }, std::move(onSuccess),
                 std::move(onFailure));
}

// Asks the front, since the calls were started there and not on the facade.
ServiceFailure ThreadedAccountServices::lastFailure() const {
    return front_.lastFailure();
}

void ThreadedAccountServices::setCredentials(const QString& userName, const QString& password) {
    api_.setCredentials(userName, password);
}

QString ThreadedAccountServices::userName() const {
    return api_.getUserName();
}

QString ThreadedAccountServices::password() const {
    return api_.getPassword();
}
