#pragma once

#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/JSAPI.h"
#include "platform/pluginkit/PluginEvents.h"

#include <memory>

namespace pluginkit {

// One plug-in object, made by the factory for one element of a page. It hands out the element's
// scriptable object (made on the first request, then the same one) and receives window events.
// Main thread only; every member a host calls is virtual, so the library's own code runs.
class PluginCore : public std::enable_shared_from_this<PluginCore> {
public:
    PluginCore() = default;
    virtual ~PluginCore() = default;
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // Given once by the module right after creation.
    virtual void setHost(std::shared_ptr<BrowserHost> host) { m_host = std::move(host); }
    virtual std::shared_ptr<BrowserHost> getHost() const { return m_host; }

    // The element's scriptable object.
    virtual std::shared_ptr<JSAPI> getRootJSAPI();

    // Whether the object draws without a window of its own.
    virtual bool isWindowless() { return false; }
    // Whether the event was handled; unhandled events get the browser's default handling.
    virtual bool HandleEvent(PluginEvent& event, PluginEventSource& source);

    // The element is ready for script, and the element is going away.
    virtual void onPluginReady() {}
    virtual void shutdown() {}

protected:
    virtual std::shared_ptr<JSAPI> createJSAPI() = 0;
    // Forgets the scriptable object handed out (the page may still hold it).
    void releaseRootJSAPI() { m_api.reset(); }

    std::shared_ptr<BrowserHost> m_host;

private:
    std::shared_ptr<JSAPI> m_api;
};

} // namespace pluginkit
