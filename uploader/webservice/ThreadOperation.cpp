#include "webservice/ThreadOperation.h"

#include "webservice/WSApi.h"

void ThreadOperation::Execute() {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        if (attempt > 0 && (terminated() || !retryAllowed_))
            break;
        if (operation()) {
            setState(Done);
            return;
        }
        failure_ = WSApi::lastFailureCause();
    }
    setState(Failed);
}

void ThreadOperation::allowRetryOnlyIfUnsent() {
    if (WSApi::lastRequestLeft())
        retryAllowed_ = false;
}
