#pragma once

#include "accounts/FlowLifetime.h"
#include "accounts/people/PeopleServices.h"
#include "accounts/people/PersonEntry.h"
#include "records/PersonalInfo.h"

#include <cstdint>
#include <functional>
#include <memory>

// Creating a person: the create call, then, when any detail was given, the details call for the
// new person. Once the person exists, a further OK (after a failed details call) sends only the
// details again for that person, so a retry never creates a second person; and the dialog then
// ends with the person as its result however it is closed, since the person is on the service.
class AddPersonFlow {
public:
    struct Environment {
        PeopleServices* services = nullptr;
        // The program's reference clock.
        std::function<TDateTime()> now;
    };

    class View {
    public:
        virtual ~View() = default;
        // While a call runs: the hourglass, and the buttons disabled.
        virtual void setCallRunning(bool running) = 0;
        virtual void showWebServiceError() = 0;
        virtual void closeDialog() = 0;
    };

    explicit AddPersonFlow(View& view);

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }
    const Environment& environment() const { return environment_; }

    // A new showing: a new person, result 2.
    void reset();
    // OK with an entry that passed the checks.
    void submit(const PersonEntry& entry);
    // The dialog closes: with a created person the result is 1.
    void dialogClosed();

    bool callRunning() const { return call_ != nullptr; }
    bool personCreated() const { return user_.userId != 0; }
    // 1 once the person exists and the dialog closed, 2 otherwise.
    int result() const { return result_; }
    // The person created, with the service's id.
    const User& user() const { return user_; }

private:
    struct Call;

    void sendDetails(const PersonEntry& entry);
    void createSucceed(Call& call);
    void detailsSucceed(Call& call);
    void callFailed(Call& call);
    void finish();
    bool isCurrent(const Call& call) const { return call_.get() == &call; }
    template <class Step> PeopleServices::Continuation next(Step step);

    View& view_;
    Environment environment_;
    int result_ = 2;
    User user_;
    std::shared_ptr<Call> call_;
    FlowLifetime<AddPersonFlow> lifetime_;
};
