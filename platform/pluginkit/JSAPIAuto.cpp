/*
 * Dispatches the page's member accesses by name through a map of wrapped functions. Registration
 * fills that map and a separate list that keeps the order of names. A lookup tests which of a
 * member's two functions is set, and the call then runs inside a wrapper that turns exceptions
 * into failed results. Attributes live in a map of their own, so setting one neither adds nor
 * hides a member.
 */
#include "platform/pluginkit/JSAPIAuto.h"

#include <exception>

namespace pluginkit {
namespace {

template <class Call> ScriptResult asScriptResult(Call&& call) {
    try {
        return ScriptResult::of(call());
    } catch (const std::exception& e) {
        // Keeps the exception's own message, so a wrong argument count reaches the page as
        // "Invalid arguments".
        return ScriptResult::failure(e.what());
    } catch (...) {
        return ScriptResult::failure("Unknown error");
    }
}

} // namespace

JSAPIAuto::JSAPIAuto(std::string description) : description_(std::move(description)) {
    // The wrappers hold a bare this pointer, so they must not outlive the object.
    registerMethod("toString", make_method(this, &JSAPIAuto::toString));
    registerMethod("getAttribute", make_method(this, &JSAPIAuto::getAttribute));
    registerMethod("setAttribute", make_method(this, &JSAPIAuto::setAttribute));
    registerProperty("value", make_property(this, &JSAPIAuto::value));
    registerProperty("valid", make_property(this, &JSAPIAuto::valid));
}

std::vector<std::string> JSAPIAuto::getMemberNames() const {
    return order_;
}

bool JSAPIAuto::HasMethod(const std::string& name) const {
    const auto found = members_.find(name);
    return found != members_.end() && found->second.method;
}

bool JSAPIAuto::HasProperty(const std::string& name) const {
    const auto found = members_.find(name);
    return found != members_.end() && found->second.getter;
}

ScriptResult JSAPIAuto::Invoke(const std::string& name, const VariantList& args) {
    if (!HasMethod(name))
        return ScriptResult::failure("No such method: " + name);
    // The check above guarantees that at() finds the name and that its method function is set.
    return asScriptResult([&] { return members_.at(name).method(args); });
}

ScriptResult JSAPIAuto::GetProperty(const std::string& name) {
    if (!HasProperty(name))
        return ScriptResult::failure("No such property: " + name);
    return asScriptResult([&] { return members_.at(name).getter(); });
}

ScriptResult JSAPIAuto::SetProperty(const std::string& name, const variant&) {
    if (HasProperty(name))
        return ScriptResult::failure("Property is read-only: " + name);
    return ScriptResult::failure("No such property: " + name);
}

void JSAPIAuto::registerMethod(const std::string& name, MethodFunction method) {
    registerMember(name, Member{std::move(method), {}});
}

void JSAPIAuto::registerProperty(const std::string& name, PropertyGetter getter) {
    registerMember(name, Member{{}, std::move(getter)});
}

void JSAPIAuto::registerMember(const std::string& name, Member member) {
    // The flag is true only for a new name. Registering "toString" again replaces the function but
    // keeps its first place in the order, without a duplicate.
    if (members_.insert_or_assign(name, std::move(member)).second)
        order_.push_back(name);
}

variant JSAPIAuto::getAttribute(const std::string& name) {
    const auto found = attributes_.find(name);
    return found == attributes_.end() ? variant() : found->second;
}

void JSAPIAuto::setAttribute(const std::string& name, const variant& value) {
    attributes_.insert_or_assign(name, value);
}

} // namespace pluginkit
