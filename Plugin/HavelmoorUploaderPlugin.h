#pragma once

#include "platform/pluginkit/PluginCore.h"

namespace plugin {

// The plug-in object of one page element: it only hands out the scriptable object and leaves
// every window and mouse event to the browser's default handling. It always asks for a window
// of its own.
class HavelmoorUploaderPlugin : public pluginkit::PluginCore {
public:
    HavelmoorUploaderPlugin() = default;
    // Drops the scriptable object and the page objects the host still keeps for the page.
    ~HavelmoorUploaderPlugin() override;

    bool HandleEvent(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& source) override;
    void onPluginReady() override {}
    void shutdown() override {}
    bool isWindowless() override { return false; }

    bool onMouseDown(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& window);
    bool onMouseUp(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& window);
    bool onMouseMove(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& window);
    bool onWindowAttached(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& window);
    bool onWindowDetached(pluginkit::PluginEvent& event, pluginkit::PluginEventSource& window);

protected:
    std::shared_ptr<pluginkit::JSAPI> createJSAPI() override;
};

} // namespace plugin
