/*
 * Keeps a copy of each call under a mutex, so that a test may read the record from one thread
 * while another adds to it.
 */
#include "platform/pluginkit/testing/RecordingFunction.h"

#include "platform/pluginkit/BrowserHost.h"

namespace pluginkit::testing {

void RecordingFunction::Invoke(const std::string& method, const VariantList& args) {
    // With no host left, the call is recorded as off the main thread.
    const auto owner = host();
    const bool onMainThread = owner && owner->isMainThread();
    const std::lock_guard lock(mutex_);
    calls_.push_back({method, args, onMainThread});
}

std::vector<RecordingFunction::Call> RecordingFunction::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t RecordingFunction::callCount() const {
    const std::lock_guard lock(mutex_);
    return calls_.size();
}

} // namespace pluginkit::testing
