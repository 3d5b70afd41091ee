/*
 * Adapts the PeopleServices interface to the program's asynchronous front. Each service method
 * hands startWithContinuations the front, a lambda that issues the matching front call and the two
 * continuations, and returns its bool unchanged; a caller such as UserSearch takes false as a
 * start that was refused. The object keeps nothing but the reference to the front, so lastFailure
 * is the front's own answer.
 */
#include "accounts/people/ThreadedPeopleServices.h"

#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

ThreadedPeopleServices& ThreadedPeopleServices::global() {
    // Built on the first call, which also fetches ThreadedWSApi::global() at that moment.
    static ThreadedPeopleServices instance(ThreadedWSApi::global());
    return instance;
}

ServiceFailure ThreadedPeopleServices::lastFailure() const {
    return front_.lastFailure();
}

bool ThreadedPeopleServices::getUsers(const QString* firstName, const QString* lastName,
                                      const QString* userName, const QString* email,
                                      std::vector<User*>* users, Continuation onSuccess,
                                      Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.getUsers(firstName, lastName, userName, email, false, nullptr, users); },
        std::move(onSuccess), std::move(onFailure));
}

bool ThreadedPeopleServices::updateUser(const User* user, std::int64_t* newUserId, bool* ok,
                                        Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.updateUser(user, newUserId, ok); }, std::move(onSuccess),
        std::move(onFailure));
}

bool ThreadedPeopleServices::setPersonalInfo(std::int64_t userId, const PersonalInfo* info,
                                             Continuation onSuccess, Continuation onFailure) {
    return startWithContinuations(
        front_, [&] { return front_.setPersonalInfo(userId, info); }, std::move(onSuccess),
        std::move(onFailure));
}
