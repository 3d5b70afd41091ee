/*
 * Makes the scriptable object on demand and leaves window events unhandled unless a subclass
 * overrides that.
 */
#include "platform/pluginkit/PluginCore.h"

namespace pluginkit {

std::shared_ptr<JSAPI> PluginCore::getRootJSAPI() {
    // Also true after releaseRootJSAPI, so the next request makes a fresh object.
    if (!m_api)
        m_api = createJSAPI();
    return m_api;
}

bool PluginCore::HandleEvent(PluginEvent&, PluginEventSource&) {
    return false;
}

} // namespace pluginkit
