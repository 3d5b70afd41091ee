/*
 * Repeats an operation until it succeeds, may not be repeated or has used its attempts, then
 * stores the final state that the front polls.
 */
#include "webservice/ThreadOperation.h"

void ThreadOperation::Execute() {
    const CallerAccess::Current current(callerAccess_);
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        if (attempt > 0 && (terminated() || !retryAllowed_))
            break;
        // Fails once the caller has left, so its objects stay untouched.
        if (!callerAccess_.take())
            break;
        try {
            const bool succeeded = operation();
            callerAccess_.leave();
            if (succeeded) {
                setState(Done);
                return;
            }
        } catch (const CallerGone&) {
            callerAccess_.leave();
            break;
        } catch (...) {
            callerAccess_.leave();
            throw;
        }
        failure_ = WSApi::lastFailureCause();
    }
    setState(Failed);
}

void ThreadOperation::allowRetryOnlyIfUnsent() {
    // Never set back to true: one sent request rules out later attempts.
    if (WSApi::lastRequestLeft())
        retryAllowed_ = false;
}
