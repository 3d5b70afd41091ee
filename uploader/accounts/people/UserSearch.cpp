/*
 * Runs a search as a Call held by shared pointer: search() makes it the requested one, start()
 * hands its criteria and result vector to the service, and ended() either publishes the result or
 * drops it and starts the waiting search. Whether an answer counts is decided by comparing the
 * ended Call with requested_, so clear() cancels just by resetting that pointer.
 */
#include "accounts/people/UserSearch.h"

struct UserSearch::Call {
    Criteria criteria;
    std::vector<User*> users;

    // Persons of a dropped answer are freed here; those of an accepted one have been swapped out
    // before.
    ~Call() {
        for (User* user : users)
            delete user;
    }
};

UserSearch::UserSearch(View& view) : view_(view), lifetime_(this) {}

UserSearch::~UserSearch() {
    deleteUsers();
}

void UserSearch::deleteUsers() {
    for (User* user : users_)
        delete user;
    users_.clear();
}

void UserSearch::clear() {
    deleteUsers();
    selectedUserId_ = 0;
    if (requested_) {
        requested_.reset();
        view_.setSearching(false);
    }
}

void UserSearch::search(const Criteria& criteria) {
    clear();
    requested_ = std::make_shared<Call>();
    requested_->criteria = criteria;
    view_.setSearching(true);
    if (!running_)
        start(requested_);
}

void UserSearch::start(const std::shared_ptr<Call>& call) {
    Criteria& c = call->criteria;
    const bool accepted =
        services_ &&
        services_->getUsers(&c.firstName, &c.lastName, &c.userName, &c.email, &call->users,
                            lifetime_.bind(call, [](UserSearch& s, Call& k) { s.ended(k, true); }),
                            lifetime_.bind(call, [](UserSearch& s, Call& k) { s.ended(k, false); }));
    if (accepted) {
        running_ = call;
        return;
    }
    // Another window's call holds the service.
    requested_.reset();
    view_.setSearching(false);
    view_.showSearchFailed();
}

void UserSearch::ended(Call& call, bool succeeded) {
    // Emptied before anything else, so that start() below can set running_ anew, while the local
    // keeps the ended call alive.
    const std::shared_ptr<Call> finished = std::move(running_);
    if (requested_.get() != &call) {
        if (requested_)
            start(requested_);
        return;
    }
    requested_.reset();
    view_.setSearching(false);
    if (!succeeded) {
        view_.showSearchFailed();
        return;
    }
    // The call takes over whatever users_ held and deletes it in its destructor.
    users_.swap(call.users);
    view_.showUsers(users_);
}

void UserSearch::select(std::optional<std::size_t> listIndex) {
    selectedUserId_ = listIndex && *listIndex < users_.size() ? users_[*listIndex]->userId : 0;
}

User* UserSearch::getUserById(std::int64_t id) const {
    for (User* user : users_) {
        if (user->userId == id)
            return user;
    }
    return nullptr;
}

void UserSearch::addCreated(const User& user) {
    users_.push_back(new User(user));
    selectedUserId_ = user.userId;
}
