#pragma once

#include "platform/pluginkit/EntryPoints.h"

#include <string>

namespace pluginharness {

// The built plug-in library loaded as a host loads it (dlopen), with its three entry points.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path = PLUGIN_LIBRARY_PATH);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Empty when the library and its entry points were found.
    const std::string& error() const { return error_; }

    int initialize() const { return initialize_(); }
    void shutdown() const { shutdown_(); }
    const pluginkit::EntryPoints& entryPoints() const { return *getEntryPoints_(); }

private:
    void* handle_ = nullptr;
    std::string error_;
    PluginKitInitializeFunction initialize_ = nullptr;
    PluginKitShutdownFunction shutdown_ = nullptr;
    PluginKitGetEntryPointsFunction getEntryPoints_ = nullptr;
};

} // namespace pluginharness
