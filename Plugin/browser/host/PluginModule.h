#pragma once

#include "platform/pluginkit/EntryPoints.h"

#include <string>

namespace nativehost {

// The plug-in library loaded with dlopen and initialised once; shut down and unloaded at the end.
class PluginModule {
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Empty when the library is loaded and initialised.
    const std::string& error() const { return error_; }
    const pluginkit::EntryPoints* entryPoints() const { return entryPoints_; }

private:
    void* handle_ = nullptr;
    std::string error_;
    PluginKitShutdownFunction shutdown_ = nullptr;
    const pluginkit::EntryPoints* entryPoints_ = nullptr;
};

// The plug-in library beside this program's executable.
std::string pluginLibraryBesideExecutable();

} // namespace nativehost
