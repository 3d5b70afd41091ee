#pragma once

#include "platform/pluginkit/JSAPI.h"
#include "platform/pluginkit/MethodWrapper.h"

#include <map>
#include <string>
#include <vector>

namespace pluginkit {

// A scriptable object whose members are registered by name. It starts with the standard members
// "toString" (the description text), "getAttribute" and "setAttribute" (the page's own values
// kept on the object), "value" (the description text) and "valid" (true); a subclass registers
// its own after them. Properties are read-only. Any exception a member raises reaches the page
// as a script error of that call.
class JSAPIAuto : public JSAPI {
public:
    explicit JSAPIAuto(std::string description);

    std::vector<std::string> getMemberNames() const override;
    bool HasMethod(const std::string& name) const override;
    bool HasProperty(const std::string& name) const override;

    ScriptResult Invoke(const std::string& name, const VariantList& args) override;
    ScriptResult GetProperty(const std::string& name) override;
    ScriptResult SetProperty(const std::string& name, const variant& value) override;

protected:
    void registerMethod(const std::string& name, MethodFunction method);
    void registerProperty(const std::string& name, PropertyGetter getter);

private:
    struct Member {
        MethodFunction method; // set for a method
        PropertyGetter getter; // set for a property
    };

    void registerMember(const std::string& name, Member member);
    std::string toString() { return description_; }
    std::string value() { return description_; }
    bool valid() { return true; }
    variant getAttribute(const std::string& name);
    void setAttribute(const std::string& name, const variant& value);

    const std::string description_;
    std::vector<std::string> order_;
    std::map<std::string, Member> members_;
    std::map<std::string, variant> attributes_;
};

} // namespace pluginkit
