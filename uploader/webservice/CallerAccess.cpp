#include "webservice/CallerAccess.h"

namespace {

thread_local CallerAccess* currentAccess = nullptr;

} // namespace

bool CallerAccess::take() {
    mutex_.lock();
    if (!closed_)
        return true;
    mutex_.unlock();
    return false;
}

void CallerAccess::leave() {
    mutex_.unlock();
}

void CallerAccess::close() {
    const std::lock_guard guard(mutex_);
    closed_ = true;
}

CallerAccess* CallerAccess::current() {
    return currentAccess;
}

CallerAccess::Current::Current(CallerAccess& access) {
    currentAccess = &access;
}

CallerAccess::Current::~Current() {
    currentAccess = nullptr;
}

CallerAccess::Away::Away() : access_(currentAccess) {
    if (access_)
        access_->mutex_.unlock();
}

// On the way out of an exception the hold is taken back as it was; the worker then ends.
CallerAccess::Away::~Away() {
    if (access_ && !back_)
        access_->mutex_.lock();
}

void CallerAccess::Away::back() {
    if (!access_ || back_)
        return;
    access_->mutex_.lock();
    back_ = true;
    if (access_->closed_)
        throw CallerGone();
}
