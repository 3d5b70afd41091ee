#pragma once

#include "platform/pluginkit/JSObject.h"

#include <oaidl.h>

#include <string>
#include <utility>
#include <vector>

namespace plugin::com {

// A page object reached through its IDispatch: a function the plug-in calls back on the page's
// thread, or an object whose properties workers read. The properties are read once, when the
// page hands the object over, so that any thread may read them later.
class ComPageObject final : public pluginkit::JSObject {
public:
    using Members = std::vector<std::pair<std::string, pluginkit::variant>>;

    ComPageObject(IDispatch* object, std::weak_ptr<pluginkit::BrowserHost> host, Members members);
    ~ComPageObject() override;

    pluginkit::variant GetProperty(const std::string& name) const override;
    std::vector<std::string> getMemberNames() const override;
    // Calls the object itself for an empty name, else its member; the page's thread only.
    void Invoke(const std::string& method, const pluginkit::VariantList& args) override;

    IDispatch* dispatch() const { return object_; }

private:
    IDispatch* const object_;
    const Members members_;
};

} // namespace plugin::com
