#pragma once

#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct PersonalInfo;

// The service calls of the person windows. Each start takes its own two continuations and returns
// whether it was accepted: a start made while another service operation runs is refused, starts
// nothing and is followed by no continuation. After an accepted start exactly one continuation
// runs later on the user-interface thread; the objects passed by pointer stay in use until then.
class PeopleServices {
public:
    using Continuation = std::function<void()>;

    virtual ~PeopleServices() = default;

    // Persons matching every non-empty text (any kind of person, no birth date); one new User per
    // person is appended and the caller owns them.
    virtual bool getUsers(const QString* firstName, const QString* lastName, const QString* userName,
                          const QString* email, std::vector<User*>* users, Continuation onSuccess,
                          Continuation onFailure) = 0;
    // Creates the person; ok is true and newUserId set only when the service returned exactly one
    // person without a fault. A request that reached the service is not sent again.
    virtual bool updateUser(const User* user, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                            Continuation onFailure) = 0;
    // The present values of the record for that person; fails on a fault.
    virtual bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info, Continuation onSuccess,
                                 Continuation onFailure) = 0;

    // Why the last call that ended in onFailure failed; kind Unknown when nothing is known.
    virtual ServiceFailure lastFailure() const { return {}; }
};
