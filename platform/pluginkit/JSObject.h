#pragma once

#include "platform/pluginkit/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace pluginkit {

class BrowserHost;

// A reference to a page object: a function the plug-in calls back, or an object whose properties
// it reads. The host makes them; every member is virtual, so calls run the maker's code.
class JSObject : public std::enable_shared_from_this<JSObject> {
public:
    explicit JSObject(std::weak_ptr<BrowserHost> host = {}) : host_(std::move(host)) {}
    virtual ~JSObject() = default;
    JSObject(const JSObject&) = delete;
    JSObject& operator=(const JSObject&) = delete;

    // The named property; undefined when the object has none.
    virtual variant GetProperty(const std::string& name) const = 0;
    // The names of the enumerable properties.
    virtual std::vector<std::string> getMemberNames() const = 0;
    // Calls the named member, or the object itself for an empty name. Main thread only.
    virtual void Invoke(const std::string& method, const VariantList& args) = 0;
    // Queues Invoke for the host's main thread and returns at once. The call is dropped when the
    // host is gone or has shut down (the page was left). Any thread.
    virtual void InvokeAsync(const std::string& method, const VariantList& args);

protected:
    std::shared_ptr<BrowserHost> host() const { return host_.lock(); }

private:
    std::weak_ptr<BrowserHost> host_;
};

// A page object handed over by value: its properties, read from any thread. Not callable.
class ValueObject final : public JSObject {
public:
    explicit ValueObject(VariantMap properties) : properties_(std::move(properties)) {}

    variant GetProperty(const std::string& name) const override;
    std::vector<std::string> getMemberNames() const override;
    // Raises a script error: a plain object is no function.
    void Invoke(const std::string& method, const VariantList& args) override;

private:
    const VariantMap properties_;
};

} // namespace pluginkit
