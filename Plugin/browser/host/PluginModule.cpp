/*
 * Loads a plug-in library, resolves its three C functions, runs the initialising one and keeps the
 * entry point table it returns. A failed load, a missing function or a table of another version
 * leaves a text in error_, which callers must check before they use entryPoints(). The destructor
 * undoes this in reverse: shutdown first, then dlclose.
 */
#include "Plugin/browser/host/PluginModule.h"

#include <dlfcn.h>
#include <filesystem>

namespace nativehost {

PluginModule::PluginModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    const auto initialize =
        reinterpret_cast<PluginKitInitializeFunction>(dlsym(handle_, "PluginKit_Initialize"));
    shutdown_ = reinterpret_cast<PluginKitShutdownFunction>(dlsym(handle_, "PluginKit_Shutdown"));
    const auto getEntryPoints =
        reinterpret_cast<PluginKitGetEntryPointsFunction>(dlsym(handle_, "PluginKit_GetEntryPoints"));
    if (!initialize || !shutdown_ || !getEntryPoints) {
        error_ = "the plug-in library lacks its entry points";
        // A non-null shutdown_ tells the destructor that initialize() ran, which is not so here.
        shutdown_ = nullptr;
        return;
    }
    initialize();
    entryPoints_ = getEntryPoints();
    if (!entryPoints_ || entryPoints_->version != pluginkit::kEntryPointsVersion)
        error_ = "the plug-in library has another entry point version";
}

PluginModule::~PluginModule() {
    if (shutdown_)
        shutdown_();
    if (handle_)
        dlclose(handle_);
}

std::string pluginLibraryBesideExecutable() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (executable.parent_path() / "npHavelmoorUploaderPlugin.so").string();
}

} // namespace nativehost
