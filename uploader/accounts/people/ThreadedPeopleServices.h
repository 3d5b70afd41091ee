/*
 * Declares the PeopleServices implementation that passes person calls on to a ThreadedWSApi, which
 * a forward declaration is enough to name here because the class holds it by reference.
 */
#pragma once

#include "accounts/people/PeopleServices.h"

class ThreadedWSApi;

// The person windows' service calls through the program's asynchronous front.
class ThreadedPeopleServices : public PeopleServices {
public:
    explicit ThreadedPeopleServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedPeopleServices& global();

    bool getUsers(const QString* firstName, const QString* lastName, const QString* userName,
                  const QString* email, std::vector<User*>* users, Continuation onSuccess,
                  Continuation onFailure) override;
    bool updateUser(const User* user, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                    Continuation onFailure) override;
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info, Continuation onSuccess,
                         Continuation onFailure) override;

    ServiceFailure lastFailure() const override;

private:
    // Not owned: the front has to outlive this object, as nothing here keeps it alive.
    ThreadedWSApi& front_;
};
