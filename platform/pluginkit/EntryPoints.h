#pragma once

#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/PluginCore.h"

#include <memory>
#include <string>

// How a host (the native messaging host, or a test) drives a plug-in library that it loaded with
// dlopen: PluginKit_Initialize once per host module instance (the first runs the factory's global
// initialisation), PluginKit_GetEntryPoints for the table below, PluginKit_Shutdown to end that
// instance (the last waits for every running worker, then runs the global deinitialisation).
// Before unloading, a host shuts its browser hosts down and releases every object it got from
// the library, since their code lives there. No exception leaves these functions.

namespace pluginkit {

inline constexpr int kEntryPointsVersion = 1;

struct EntryPoints {
    int version;
    std::string (*pluginName)();
    std::string (*pluginDescription)(const std::string& mimeType);
    std::string (*mimeDescription)();
    // A new plug-in object for one page element on that host, or null when the library is not
    // initialised or the object cannot be made. Main thread.
    std::shared_ptr<PluginCore> (*createPlugin)(const std::string& mimeType,
                                                std::shared_ptr<BrowserHost> host);
};

} // namespace pluginkit

#define PLUGINKIT_EXPORT extern "C" __attribute__((visibility("default")))

PLUGINKIT_EXPORT int PluginKit_Initialize(void);
PLUGINKIT_EXPORT void PluginKit_Shutdown(void);
PLUGINKIT_EXPORT const pluginkit::EntryPoints* PluginKit_GetEntryPoints(void);

using PluginKitInitializeFunction = int (*)();
using PluginKitShutdownFunction = void (*)();
using PluginKitGetEntryPointsFunction = const pluginkit::EntryPoints* (*)();
