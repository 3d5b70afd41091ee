#pragma once

#include "platform/pluginkit/Variant.h"

#include <optional>
#include <string>
#include <vector>

namespace pluginkit {

// The outcome of one member access from the page: a value, or a script error with its message.
// Errors travel as values so that no exception crosses from the plug-in library into the host.
struct ScriptResult {
    variant value;
    std::optional<std::string> error;

    static ScriptResult of(variant v) { return {std::move(v), std::nullopt}; }
    static ScriptResult failure(std::string message) { return {variant(), std::move(message)}; }
    bool failed() const { return error.has_value(); }
};

// A scriptable object as the page sees it: members by name. Main thread only.
class JSAPI {
public:
    virtual ~JSAPI() = default;

    // Member names in registration order.
    virtual std::vector<std::string> getMemberNames() const = 0;
    virtual bool HasMethod(const std::string& name) const = 0;
    virtual bool HasProperty(const std::string& name) const = 0;

    virtual ScriptResult Invoke(const std::string& name, const VariantList& args) = 0;
    virtual ScriptResult GetProperty(const std::string& name) = 0;
    virtual ScriptResult SetProperty(const std::string& name, const variant& value) = 0;
};

} // namespace pluginkit
