/*
 * Creates the plug-in objects and brackets their life with driver start, trace and log entries on
 * one side and the reverse on the other.
 */
#include "Plugin/PluginFactory.h"

#include "HW2Driver/HW2Driver.h"
#include "Plugin/HavelmoorUploaderPlugin.h"
#include "Plugin/PluginIdentity.h"
#include "Plugin/PluginLog.h"

namespace plugin {

PluginFactory::PluginFactory()
    : FactoryBase({identity::kPluginName,
                   identity::kPluginDescription,
                   {identity::kMimeType},
                   identity::kMimeDescription}) {}

std::shared_ptr<pluginkit::PluginCore> PluginFactory::createPlugin(const std::string&) {
    return std::make_shared<HavelmoorUploaderPlugin>();
}

void PluginFactory::globalPluginInitialize() {
    HW2_interfaceInit(0);
    setDriverLogLevel();
    writeLogEntry("Plugin instance start");
}

void PluginFactory::globalPluginDeinitialize() {
    // The trace is fetched through the driver, so this has to come before HW2_interfaceExit.
    appendDriverLog();
    writeLogEntry("Plugin instance exit");
    HW2_interfaceExit(0);
}

} // namespace plugin

std::shared_ptr<pluginkit::FactoryBase> pluginkit::getFactoryInstance() {
    // Built on the first call; later calls share the same factory.
    static const auto factory = std::make_shared<plugin::PluginFactory>();
    return factory;
}
