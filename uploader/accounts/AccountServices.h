#pragma once

#include "platform/core/DateTime.h"
#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <functional>
#include <vector>

// The service calls of the sign-in and account windows. Each start takes its own two
// continuations and returns whether it was accepted: a start made while another service operation
// runs is refused, starts nothing and is followed by no continuation. After an accepted start
// exactly one continuation runs later on the user-interface thread (onSuccess when the call went
// through, onFailure when it failed after its retries); the objects passed by pointer stay in use
// until then.
class AccountServices {
public:
    using Continuation = std::function<void()>;

    virtual ~AccountServices() = default;

    // status: "Unsupported", "OutOfDate" or another text; updateUrl only when the answer has one.
    virtual bool checkVersion(const QString* product, const QString* version, QString* status,
                              QString* updateUrl, Continuation onSuccess, Continuation onFailure) = 0;
    // status: "Valid", "Invalid credentials" or another text.
    virtual bool isAccountValid(QString* status, Continuation onSuccess, Continuation onFailure) = 0;
    // serverTime arrives as local time of this computer.
    virtual bool getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset,
                             Continuation onSuccess, Continuation onFailure) = 0;
    // Appends the service's zone names for an offset in minutes (local = UTC + offset).
    virtual bool getTimeZoneNames(int offset, std::vector<QString>* names, Continuation onSuccess,
                                  Continuation onFailure) = 0;
    // newUserName and newPassword are sent when not null; ok is false when the answer is a fault.
    virtual bool setUserInfo(const UserAccount* account, const QString* newUserName,
                             const QString* newPassword, bool* ok, Continuation onSuccess,
                             Continuation onFailure) = 0;
    // result: "Success", the fault's type, or "Fault" for a fault without one.
    virtual bool resendPassword(const QString* userName, QString* result, Continuation onSuccess,
                                Continuation onFailure) = 0;

    // Why the last call that ended in onFailure failed; kind Unknown when nothing is known.
    virtual ServiceFailure lastFailure() const { return {}; }

    // The credentials of every later request.
    virtual void setCredentials(const QString& userName, const QString& password) = 0;
    virtual QString userName() const = 0;
    virtual QString password() const = 0;
};
