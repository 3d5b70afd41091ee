/*
 * Runs the two service calls of adding a person as a chain: submit starts the create call,
 * createSucceed goes on to sendDetails, and finish closes the dialog. At most one call is current,
 * held in call_, which also serves as the running flag. A failure clears it and leaves the dialog
 * open for another OK.
 */
#include "accounts/people/AddPersonFlow.h"

// Lives on the heap because the service uses these members through pointers after submit has
// returned.
struct AddPersonFlow::Call {
    PersonEntry entry;
    User user;
    std::int64_t newUserId = 0;
    bool ok = false;
    PersonalInfo details;
};

AddPersonFlow::AddPersonFlow(View& view) : view_(view), lifetime_(this) {}

template <class Step> PeopleServices::Continuation AddPersonFlow::next(Step step) {
    return lifetime_.bind(call_, [step](AddPersonFlow& flow, Call& call) {
        // An answer to a call that reset or dialogClosed has dropped is ignored here.
        if (flow.isCurrent(call))
            (flow.*step)(call);
    });
}

void AddPersonFlow::reset() {
    result_ = 2;
    user_ = User();
    call_.reset();
}

void AddPersonFlow::submit(const PersonEntry& entry) {
    if (callRunning())
        return;
    // The person exists from an earlier OK, so only the details are sent, taken from the entry as
    // it is now.
    if (personCreated()) {
        sendDetails(entry);
        return;
    }
    call_ = std::make_shared<Call>();
    call_->entry = entry;
    call_->user = newPersonRecord(entry);
    Call& call = *call_;
    // A refused start is followed by no continuation, so the failure is handled right here.
    if (!environment_.services || !environment_.services->updateUser(&call.user, &call.newUserId, &call.ok,
                                                                     next(&AddPersonFlow::createSucceed),
                                                                     next(&AddPersonFlow::callFailed))) {
        callFailed(call);
        return;
    }
    view_.setCallRunning(true);
}

void AddPersonFlow::createSucceed(Call& call) {
    if (!call.ok) {
        callFailed(call);
        return;
    }
    user_ = call.user;
    // A nonzero id makes personCreated true, so from here on a retry skips the create call.
    user_.userId = call.newUserId;
    call_.reset();
    view_.setCallRunning(false);
    sendDetails(call.entry);
}

void AddPersonFlow::sendDetails(const PersonEntry& entry) {
    PersonalInfo details = personalDetails(entry, environment_.now ? environment_.now() : TDateTime::now());
    if (!hasAnyDetail(details)) {
        finish();
        return;
    }
    call_ = std::make_shared<Call>();
    call_->details = std::move(details);
    Call& call = *call_;
    if (!environment_.services || !environment_.services->setPersonalInfo(
                                      user_.userId, &call.details, next(&AddPersonFlow::detailsSucceed),
                                      next(&AddPersonFlow::callFailed))) {
        callFailed(call);
        return;
    }
    view_.setCallRunning(true);
}

void AddPersonFlow::detailsSucceed(Call&) {
    call_.reset();
    view_.setCallRunning(false);
    finish();
}

void AddPersonFlow::callFailed(Call&) {
    call_.reset();
    view_.setCallRunning(false);
    view_.showWebServiceError();
}

void AddPersonFlow::finish() {
    result_ = 1;
    view_.closeDialog();
}

void AddPersonFlow::dialogClosed() {
    call_.reset();
    // Covers a dialog closed after the details call failed: the person still counts as the result.
    if (personCreated())
        result_ = 1;
}
