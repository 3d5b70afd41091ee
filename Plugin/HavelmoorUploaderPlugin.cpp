/*
 * Connects one page element to its scriptable object: createJSAPI builds the object that page
 * scripts call, and the destructor lets go of it. HandleEvent sorts events from a plug-in window
 * to a handler per kind, and each handler returns false to leave the event unhandled.
 */
#include "Plugin/HavelmoorUploaderPlugin.h"

#include "Plugin/HavelmoorUploaderPluginAPI.h"

namespace plugin {

using pluginkit::EventKind;
using pluginkit::PluginEvent;
using pluginkit::PluginEventSource;

HavelmoorUploaderPlugin::~HavelmoorUploaderPlugin() {
    releaseRootJSAPI();
    // The host pointer can be empty, and then there are no retained objects to free.
    if (m_host)
        m_host->freeRetainedObjects();
}

bool HavelmoorUploaderPlugin::HandleEvent(PluginEvent& event, PluginEventSource& source) {
    if (!source.isPluginWindow())
        return false;
    switch (event.kind()) {
    case EventKind::MouseDown:
        return onMouseDown(event, source);
    case EventKind::MouseUp:
        return onMouseUp(event, source);
    case EventKind::MouseMove:
        return onMouseMove(event, source);
    case EventKind::Attached:
        return onWindowAttached(event, source);
    case EventKind::Detached:
        return onWindowDetached(event, source);
    case EventKind::Other:
        break;
    }
    return false;
}

bool HavelmoorUploaderPlugin::onMouseDown(PluginEvent&, PluginEventSource&) {
    return false;
}

bool HavelmoorUploaderPlugin::onMouseUp(PluginEvent&, PluginEventSource&) {
    return false;
}

bool HavelmoorUploaderPlugin::onMouseMove(PluginEvent&, PluginEventSource&) {
    return false;
}

bool HavelmoorUploaderPlugin::onWindowAttached(PluginEvent&, PluginEventSource&) {
    return false;
}

bool HavelmoorUploaderPlugin::onWindowDetached(PluginEvent&, PluginEventSource&) {
    return false;
}

std::shared_ptr<pluginkit::JSAPI> HavelmoorUploaderPlugin::createJSAPI() {
    // shared_from_this needs a shared_ptr that already owns this object, so this cannot run from
    // the constructor. The API object takes the pointer as a weak_ptr and so does not keep the
    // plug-in alive.
    auto self = std::static_pointer_cast<HavelmoorUploaderPlugin>(shared_from_this());
    return std::make_shared<HavelmoorUploaderPluginAPI>(self, m_host);
}

} // namespace plugin
