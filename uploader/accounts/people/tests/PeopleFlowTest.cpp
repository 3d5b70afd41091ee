// The search and creation steps over a scripted service, without a display: which calls start,
// and what happens to answers that arrive late, twice or not at all.
#include "accounts/people/AddPersonFlow.h"
#include "accounts/people/UserSearch.h"

#include <gtest/gtest.h>

namespace {

// Keeps every accepted start; the test answers them in any order.
class ScriptedPeople : public PeopleServices {
public:
    // Holds what the code under test passed in. The pointers lead to the caller's own storage, so
    // a test writes an answer through them and then runs one of the continuations.
    struct Call {
        std::string operation;
        std::vector<User*>* users = nullptr;
        std::int64_t* newUserId = nullptr;
        bool* ok = nullptr;
        std::int64_t userId = 0;
        const PersonalInfo* info = nullptr;
        Continuation onSuccess, onFailure;
    };

    bool getUsers(const QString*, const QString*, const QString*, const QString*, std::vector<User*>* users,
                  Continuation onSuccess, Continuation onFailure) override {
        return accept({"getUsers", users, nullptr, nullptr, 0, nullptr, onSuccess, onFailure});
    }
    bool updateUser(const User*, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                    Continuation onFailure) override {
        return accept({"updateUser", nullptr, newUserId, ok, 0, nullptr, onSuccess, onFailure});
    }
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info, Continuation onSuccess,
                         Continuation onFailure) override {
        return accept({"setPersonalInfo", nullptr, nullptr, nullptr, userId, info, onSuccess, onFailure});
    }

    // A refused start records nothing, and its continuations are not run. An accepted one stays in
    // calls after it was answered, so an index names the same call throughout a test.
    bool accept(Call call) {
        if (refuse)
            return false;
        calls.push_back(std::move(call));
        return true;
    }
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.operation);
        return names;
    }

    bool refuse = false;
    std::vector<Call> calls;
};

// Allocated with new because the result vector owns its persons: UserSearch deletes them with its
// list or with the dropped call.
User* person(std::int64_t id) {
    auto* user = new User;
    user->userId = id;
    return user;
}

UserSearch::Criteria named(const char* firstName) {
    UserSearch::Criteria criteria;
    criteria.firstName = QString::fromLatin1(firstName);
    return criteria;
}

// Records the size of each list and not its pointers, since the search deletes the persons later.
class SearchView : public UserSearch::View {
public:
    void setSearching(bool searching) override { this->searching = searching; }
    void showUsers(const std::vector<User*>& users) override { shown.push_back(users.size()); }
    void showSearchFailed() override { ++failures; }

    bool searching = false;
    std::vector<std::size_t> shown;
    int failures = 0;
};

// search is declared last because it holds a reference to view and is given services; it is
// destroyed before both.
struct SearchFixture : ::testing::Test {
    SearchFixture() { search.setServices(&services); }
    ScriptedPeople services;
    SearchView view;
    UserSearch search{view};
};

TEST_F(SearchFixture, AnswerListsThePersonsAndSelectsByListIndex) {
    search.search({});
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_TRUE(view.searching);
    // The answer is written into the vector the search handed out, before the continuation reads
    // it.
    services.calls[0].users->push_back(person(10));
    services.calls[0].users->push_back(person(11));
    services.calls[0].onSuccess();
    EXPECT_FALSE(view.searching);
    EXPECT_EQ(view.shown, std::vector<std::size_t>{2});
    search.select(1);
    EXPECT_EQ(search.selectedUserId(), 11);
    // Compares pointers: the lookup gives the listed person itself, not a copy.
    EXPECT_EQ(search.getUserById(11), search.users()[1]);
    EXPECT_EQ(search.getUserById(12), nullptr);
    search.select(std::nullopt);
    EXPECT_EQ(search.selectedUserId(), 0);
}

TEST_F(SearchFixture, AnswerAfterTheDialogClosedIsDropped) {
    search.search({});
    // clear() is what remains of the search when the dialog closes: the call goes on, but nobody
    // wants its answer.
    search.clear();
    services.calls[0].users->push_back(person(10));
    services.calls[0].onSuccess();
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(search.users().empty());
    EXPECT_EQ(view.failures, 0);
}

// Three steps with one service call: the second search has to wait, since the first still runs
// although it was cleared. The end of the old call starts the new one.
TEST_F(SearchFixture, NewSearchWaitsForTheOlderAndTakesOnlyItsOwnAnswer) {
    search.search(named("old"));
    search.clear();
    search.search(named("new"));
    ASSERT_EQ(services.calls.size(), 1u) << "one call at a time";
    EXPECT_TRUE(view.searching);
    services.calls[0].users->push_back(person(10));
    // Even a failure of the old call has to start the waiting search, and does so before this
    // returns, so calls[1] exists right after it.
    services.calls[0].onFailure();
    EXPECT_EQ(view.failures, 0) << "the old search's failure is nobody's";
    ASSERT_EQ(services.calls.size(), 2u);
    services.calls[1].users->push_back(person(20));
    // Person 10 went into the old call's own vector, so only person 20 can appear in the list.
    services.calls[1].onSuccess();
    ASSERT_EQ(search.users().size(), 1u);
    EXPECT_EQ(search.users()[0]->userId, 20);
}

// No continuation will come after a refused start, so search() itself has to end the waiting state
// and report the failure once.
TEST_F(SearchFixture, RefusedStartEndsTheSearchWithTheMessage) {
    services.refuse = true;
    search.search({});
    EXPECT_FALSE(view.searching);
    EXPECT_FALSE(search.searching());
    EXPECT_EQ(view.failures, 1);
}

TEST_F(SearchFixture, SearchingAgainForgetsTheTick) {
    search.search({});
    services.calls[0].users->push_back(person(10));
    services.calls[0].onSuccess();
    search.select(0);
    // The list and the tick are gone as soon as the new search starts; its call is still
    // unanswered here.
    search.search({});
    EXPECT_EQ(search.selectedUserId(), 0);
    EXPECT_TRUE(search.users().empty());
}

class CreationView : public AddPersonFlow::View {
public:
    void setCallRunning(bool running) override { this->running = running; }
    void showWebServiceError() override { ++errors; }
    void closeDialog() override { ++closes; }

    bool running = false;
    int errors = 0;
    int closes = 0;
};

// Begins each test with a reset flow and an entry that needs both calls: a first name for the
// creation and a height for the details.
struct CreationFixture : ::testing::Test {
    CreationFixture() {
        flow.setEnvironment({&services, [] { return TDateTime::encode(2024, 6, 14); }});
        flow.reset();
        entry.firstName = QStringLiteral("Aino");
        entry.heightCm = QStringLiteral("170");
    }
    // Both values are stored before the continuation runs, because the flow reads them there. A
    // false ok stands for a call that got through while the service turned the person down.
    void answerCreate(std::size_t index, bool ok, std::int64_t id) {
        *services.calls[index].ok = ok;
        *services.calls[index].newUserId = id;
        services.calls[index].onSuccess();
    }
    ScriptedPeople services;
    CreationView view;
    AddPersonFlow flow{view};
    PersonEntry entry;
};

TEST_F(CreationFixture, CreatesThenSendsTheDetailsForTheNewId) {
    flow.submit(entry);
    EXPECT_TRUE(view.running);
    answerCreate(0, true, 1234);
    ASSERT_EQ(services.operations(), (std::vector<std::string>{"updateUser", "setPersonalInfo"}));
    // The id 1234 from the creation's answer has to reach the second call, and the text 170
    // arrives there as the number 170.0.
    EXPECT_EQ(services.calls[1].userId, 1234);
    EXPECT_EQ(services.calls[1].info->height, 170.0);
    services.calls[1].onSuccess();
    EXPECT_EQ(flow.result(), 1);
    EXPECT_EQ(flow.user().userId, 1234);
    EXPECT_EQ(view.closes, 1);
}

// Once the person exists, a further submit must not create it again. The retry uses the id kept
// from the first try and the details as they are entered now.
TEST_F(CreationFixture, RetryAfterFailedDetailsSendsOnlyTheDetails) {
    flow.submit(entry);
    answerCreate(0, true, 1234);
    services.calls[1].onFailure();
    EXPECT_EQ(view.errors, 1);
    EXPECT_EQ(view.closes, 0);
    entry.weightKg = QStringLiteral("60");
    flow.submit(entry);
    ASSERT_EQ(services.operations(),
              (std::vector<std::string>{"updateUser", "setPersonalInfo", "setPersonalInfo"}));
    EXPECT_EQ(services.calls[2].userId, 1234);
    EXPECT_EQ(services.calls[2].info->weight, 60.0);
    services.calls[2].onSuccess();
    EXPECT_EQ(flow.result(), 1);
}

TEST_F(CreationFixture, ClosingAfterTheCreationStillGivesThePerson) {
    flow.submit(entry);
    answerCreate(0, true, 1234);
    services.calls[1].onFailure();
    // The details failed but the person was stored, so closing counts as success and hands the
    // person over, where a plain cancel would give 2.
    flow.dialogClosed();
    EXPECT_EQ(flow.result(), 1);
    EXPECT_EQ(flow.user().userId, 1234);
    flow.reset();
    EXPECT_EQ(flow.result(), 2);
    EXPECT_FALSE(flow.personCreated()) << "a new showing makes a new person";
}

// Covers both ways a creation can fail: the call succeeds with ok false, or the call itself fails.
// Either way no person may be remembered, so the next submit has to create again.
TEST_F(CreationFixture, RefusedOrFailedCreationCanBeTriedAgain) {
    struct Case {
        const char* what;
        std::function<void(CreationFixture&)> answer;
    } cases[] = {
        {"service refused the person",
         [](CreationFixture& f) { f.answerCreate(f.services.calls.size() - 1, false, 0); }},
        {"call failed", [](CreationFixture& f) { f.services.calls.back().onFailure(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by the two cases, so the recorded calls and the error count start
        // from nothing in each.
        services.calls.clear();
        view.errors = 0;
        flow.submit(entry);
        c.answer(*this);
        EXPECT_EQ(view.errors, 1);
        EXPECT_FALSE(view.running);
        EXPECT_FALSE(flow.personCreated());
        flow.submit(entry);
        EXPECT_EQ(services.calls.back().operation, "updateUser");
        // Ends the second try as well, so that the flow is idle when the next case submits.
        services.calls.back().onFailure();
    }
}

TEST_F(CreationFixture, OnlyNamesCloseWithoutDetails) {
    // Without the height the entry has no details left, so a successful creation is enough to
    // finish with result 1.
    entry.heightCm.clear();
    flow.submit(entry);
    answerCreate(0, true, 55);
    EXPECT_EQ(services.operations(), std::vector<std::string>{"updateUser"});
    EXPECT_EQ(flow.result(), 1);
}

TEST_F(CreationFixture, SecondOkWhileCreatingStartsNothing) {
    flow.submit(entry);
    // The first creation is still unanswered; a second call here would store the person twice.
    flow.submit(entry);
    EXPECT_EQ(services.calls.size(), 1u);
}

} // namespace
