#pragma once

#include "accounts/AccountServices.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>

// Takes the calls of the account windows one at a time, as the service front does, and lets the
// test answer them: each operation's answer writes the results and says whether the call went
// through. Starts made while a call is pending are refused.
class FakeAccountServices : public AccountServices {
public:
    struct Call {
        QString operation;
        // What the caller passed.
        QString product, version, userNameSent;
        int offset = 0;
        std::optional<UserAccount> accountSent;
        std::optional<QString> newUserName, newPassword;
        // Where the results go.
        QString* status = nullptr;
        QString* updateUrl = nullptr;
        UserAccount* account = nullptr;
        TDateTime* serverTime = nullptr;
        int* serviceOffset = nullptr;
        std::vector<QString>* names = nullptr;
        bool* ok = nullptr;
        QString* result = nullptr;
        Continuation onSuccess, onFailure;
    };
    // Writes the results into the call; false makes the call fail.
    using Answer = std::function<bool(Call&)>;

    bool checkVersion(const QString* product, const QString* version, QString* status, QString* updateUrl,
                      Continuation onSuccess, Continuation onFailure) override {
        Call call = named(QStringLiteral("checkVersion"));
        call.product = *product;
        call.version = *version;
        call.status = status;
        call.updateUrl = updateUrl;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }
    bool isAccountValid(QString* status, Continuation onSuccess, Continuation onFailure) override {
        Call call = named(QStringLiteral("isAccountValid"));
        call.status = status;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }
    bool getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset, Continuation onSuccess,
                     Continuation onFailure) override {
        Call call = named(QStringLiteral("getUserInfo"));
        call.account = account;
        call.serverTime = serverTime;
        call.serviceOffset = timeZoneOffset;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }
    bool getTimeZoneNames(int offset, std::vector<QString>* names, Continuation onSuccess,
                          Continuation onFailure) override {
        Call call = named(QStringLiteral("getTimeZoneNames"));
        call.offset = offset;
        call.names = names;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }
    bool setUserInfo(const UserAccount* account, const QString* newUserName, const QString* newPassword,
                     bool* ok, Continuation onSuccess, Continuation onFailure) override {
        Call call = named(QStringLiteral("setUserInfo"));
        call.accountSent = *account;
        if (newUserName)
            call.newUserName = *newUserName;
        if (newPassword)
            call.newPassword = *newPassword;
        call.ok = ok;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }
    bool resendPassword(const QString* userName, QString* result, Continuation onSuccess,
                        Continuation onFailure) override {
        Call call = named(QStringLiteral("resendPassword"));
        call.userNameSent = *userName;
        call.result = result;
        return take(std::move(call), std::move(onSuccess), std::move(onFailure));
    }

    void setCredentials(const QString& userName, const QString& password) override {
        userName_ = userName;
        password_ = password;
        credentialChanges << userName + u'/' + password;
    }
    QString userName() const override { return userName_; }
    QString password() const override { return password_; }
    ServiceFailure lastFailure() const override { return failure; }

    // What lastFailure reports after a failed call.
    ServiceFailure failure;

    bool busy() const { return pending_.has_value(); }
    const Call& pending() const { return *pending_; }

    // Answers the pending call with the operation's answer (success when it has none), then every
    // call its continuations start, until none is pending.
    void settle() {
        while (pending_)
            answerPending();
    }
    // Answers only the pending call.
    void answerPending() {
        Call call = std::move(*pending_);
        pending_.reset();
        const auto answer = answers.find(call.operation);
        const bool wentThrough = answer == answers.end() || answer->second(call);
        (wentThrough ? call.onSuccess : call.onFailure)();
    }

    std::map<QString, Answer> answers;
    QStringList started;
    QStringList refused;
    QStringList credentialChanges;
    std::vector<Call> history;
    // Refuses every start, as while another window's call runs.
    bool refuseAll = false;

private:
    static Call named(const QString& operation) {
        Call call;
        call.operation = operation;
        return call;
    }
    bool take(Call call, Continuation onSuccess, Continuation onFailure) {
        if (pending_ || refuseAll) {
            refused << call.operation;
            return false;
        }
        call.onSuccess = std::move(onSuccess);
        call.onFailure = std::move(onFailure);
        started << call.operation;
        history.push_back(call);
        pending_ = std::move(call);
        return true;
    }

    std::optional<Call> pending_;
    QString userName_;
    QString password_;
};
