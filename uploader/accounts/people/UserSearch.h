#pragma once

#include "accounts/FlowLifetime.h"
#include "accounts/people/PeopleServices.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The person search of the user selection dialog: the last result list (owned), the ticked
// person and a person added meanwhile.
//
// One search runs at a time. Each search writes into storage of its own, so an answer that
// arrives after the dialog closed, or after a newer search was asked for, is dropped. A search
// asked for while an older one of this dialog still runs starts when that one ends.
class UserSearch {
public:
    struct Criteria {
        QString firstName;
        QString lastName;
        QString userName;
        QString email;
    };

    class View {
    public:
        virtual ~View() = default;
        // While a search runs: the hourglass, and the controls that would start a call disabled.
        virtual void setSearching(bool searching) = 0;
        // The list of the search that just ended, in list order.
        virtual void showUsers(const std::vector<User*>& users) = 0;
        virtual void showSearchFailed() = 0;
    };

    explicit UserSearch(View& view);
    ~UserSearch();
    UserSearch(const UserSearch&) = delete;
    UserSearch& operator=(const UserSearch&) = delete;

    void setServices(PeopleServices* services) { services_ = services; }

    // Empties the list and the selection and searches; empty criteria are not sent.
    void search(const Criteria& criteria);
    // Empties the list and the selection; a running search's answer will be dropped.
    void clear();
    bool searching() const { return requested_ != nullptr; }

    const std::vector<User*>& users() const { return users_; }
    // The person at a list position ticked, or nothing ticked.
    void select(std::optional<std::size_t> listIndex);
    std::int64_t selectedUserId() const { return selectedUserId_; }
    // The first listed person with that id; null when none.
    User* getUserById(std::int64_t id) const;
    // Lists a copy of a newly created person and selects it.
    void addCreated(const User& user);

private:
    struct Call;

    void start(const std::shared_ptr<Call>& call);
    void ended(Call& call, bool succeeded);
    void deleteUsers();

    View& view_;
    PeopleServices* services_ = nullptr;
    std::vector<User*> users_;
    std::int64_t selectedUserId_ = 0;
    // The search whose answer is wanted, and the one the service is answering (they differ while a
    // newer search waits for an older one).
    std::shared_ptr<Call> requested_;
    std::shared_ptr<Call> running_;
    FlowLifetime<UserSearch> lifetime_;
};
