/*
 * Defers page calls to the host's main thread and serves the properties of objects passed by
 * value.
 */
#include "platform/pluginkit/JSObject.h"

#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/ScriptError.h"

namespace pluginkit {

void JSObject::InvokeAsync(const std::string& method, const VariantList& args) {
    if (const auto owner = host()) {
        // The queued call shares ownership of the object and copies the name and arguments, so the
        // caller's own may go before it runs. The object must already be owned by a shared_ptr, or
        // shared_from_this throws.
        owner->ScheduleOnMainThread(
            [self = shared_from_this(), method, args] { self->Invoke(method, args); });
    }
}

variant ValueObject::GetProperty(const std::string& name) const {
    const auto found = properties_.find(name);
    return found == properties_.end() ? variant() : found->second;
}

std::vector<std::string> ValueObject::getMemberNames() const {
    std::vector<std::string> names;
    for (const auto& entry : properties_)
        names.push_back(entry.first);
    return names;
}

void ValueObject::Invoke(const std::string&, const VariantList&) {
    throw script_error("The object is not a function");
}

} // namespace pluginkit
