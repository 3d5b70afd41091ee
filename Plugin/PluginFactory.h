#pragma once

#include "platform/pluginkit/FactoryBase.h"

namespace plugin {

// The library's factory: a plug-in object per page element; the global initialisation brings
// the driver up with its trace switched on, the deinitialisation moves the trace into the log
// and brings the driver down.
class PluginFactory : public pluginkit::FactoryBase {
public:
    PluginFactory();
    std::shared_ptr<pluginkit::PluginCore> createPlugin(const std::string& mimeType) override;
    void globalPluginInitialize() override;
    void globalPluginDeinitialize() override;
};

} // namespace plugin
