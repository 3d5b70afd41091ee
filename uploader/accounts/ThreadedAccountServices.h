#pragma once

#include "accounts/AccountServices.h"

class ThreadedWSApi;
class WSApi;

// The account windows' service calls through the program's asynchronous front, and the
// credentials of the facade under it.
class ThreadedAccountServices : public AccountServices {
public:
    ThreadedAccountServices(ThreadedWSApi& front, WSApi& api) : front_(front), api_(api) {}

    // Over ThreadedWSApi::global() and WSApi::global().
    static ThreadedAccountServices& global();

    bool checkVersion(const QString* product, const QString* version, QString* status, QString* updateUrl,
                      Continuation onSuccess, Continuation onFailure) override;
    bool isAccountValid(QString* status, Continuation onSuccess, Continuation onFailure) override;
    bool getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset, Continuation onSuccess,
                     Continuation onFailure) override;
    bool getTimeZoneNames(int offset, std::vector<QString>* names, Continuation onSuccess,
                          Continuation onFailure) override;
    bool setUserInfo(const UserAccount* account, const QString* newUserName, const QString* newPassword,
                     bool* ok, Continuation onSuccess, Continuation onFailure) override;
    bool resendPassword(const QString* userName, QString* result, Continuation onSuccess,
                        Continuation onFailure) override;

    ServiceFailure lastFailure() const override;
    void setCredentials(const QString& userName, const QString& password) override;
    QString userName() const override;
    QString password() const override;

private:
    // Hands the continuations to the front; a start it refuses leaves the running call's alone.
    template <class Start> bool start(Start&& startCall, Continuation onSuccess, Continuation onFailure);

    ThreadedWSApi& front_;
    WSApi& api_;
};
