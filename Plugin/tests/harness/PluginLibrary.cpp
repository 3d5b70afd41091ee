/*
 * Loads the plug-in library and looks up its entry points once, keeping any failure as text for
 * the caller to check before using them.
 */
#include "Plugin/tests/harness/PluginLibrary.h"

#include <dlfcn.h>

namespace pluginharness {

PluginLibrary::PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    initialize_ = reinterpret_cast<PluginKitInitializeFunction>(dlsym(handle_, "PluginKit_Initialize"));
    shutdown_ = reinterpret_cast<PluginKitShutdownFunction>(dlsym(handle_, "PluginKit_Shutdown"));
    getEntryPoints_ =
        reinterpret_cast<PluginKitGetEntryPointsFunction>(dlsym(handle_, "PluginKit_GetEntryPoints"));
    // The handle stays open in this case, and the destructor closes it.
    if (!initialize_ || !shutdown_ || !getEntryPoints_)
        error_ = "entry points missing";
}

PluginLibrary::~PluginLibrary() {
    if (handle_)
        dlclose(handle_);
}

} // namespace pluginharness
