#pragma once

#include "platform/pluginkit/JSObject.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pluginkit::testing {

// A page function that records every call it gets, with the thread it ran on.
class RecordingFunction : public JSObject {
public:
    struct Call {
        std::string method;
        VariantList args;
        bool onMainThread = false;
    };

    explicit RecordingFunction(std::weak_ptr<BrowserHost> host) : JSObject(std::move(host)) {}

    variant GetProperty(const std::string&) const override { return variant(); }
    std::vector<std::string> getMemberNames() const override { return {}; }
    void Invoke(const std::string& method, const VariantList& args) override;

    std::vector<Call> calls() const;
    std::size_t callCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace pluginkit::testing
