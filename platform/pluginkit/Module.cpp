// The library's entry points: compiled into each plug-in library, which defines
// getFactoryInstance.
#include "platform/pluginkit/EntryPoints.h"
#include "platform/pluginkit/FactoryBase.h"
#include "platform/pluginkit/WorkerTracker.h"

#include <mutex>

namespace {

std::mutex moduleMutex;
int moduleInstances = 0;

template <class Call> auto withoutException(Call&& call, decltype(call()) fallback) noexcept {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

std::string pluginName() {
    return withoutException([] { return pluginkit::getFactoryInstance()->getPluginName(); }, std::string());
}

std::string pluginDescription(const std::string& mimeType) {
    return withoutException([&] { return pluginkit::getFactoryInstance()->getPluginDescription(mimeType); },
                            std::string());
}

std::string mimeDescription() {
    return withoutException([] { return pluginkit::getFactoryInstance()->getMimeDescription(); },
                            std::string());
}

std::shared_ptr<pluginkit::PluginCore> createPlugin(const std::string& mimeType,
                                                    std::shared_ptr<pluginkit::BrowserHost> host) {
    {
        const std::lock_guard lock(moduleMutex);
        if (moduleInstances == 0 || !host)
            return nullptr;
    }
    return withoutException(
        [&] {
            auto plugin = pluginkit::getFactoryInstance()->createPlugin(mimeType);
            if (plugin)
                plugin->setHost(host);
            return plugin;
        },
        std::shared_ptr<pluginkit::PluginCore>());
}

} // namespace

int PluginKit_Initialize(void) {
    const std::lock_guard lock(moduleMutex);
    if (moduleInstances++ == 0) {
        pluginkit::libraryWorkers().setAccepting(true);
        withoutException(
            [] {
                pluginkit::getFactoryInstance()->globalPluginInitialize();
                return 0;
            },
            0);
    }
    return 1;
}

void PluginKit_Shutdown(void) {
    const std::lock_guard lock(moduleMutex);
    if (moduleInstances == 0 || --moduleInstances > 0)
        return;
    // Workers use the library's code and the driver state that the deinitialisation releases:
    // no new ones, and the running ones end first.
    pluginkit::libraryWorkers().setAccepting(false);
    pluginkit::libraryWorkers().waitForAll();
    withoutException(
        [] {
            pluginkit::getFactoryInstance()->globalPluginDeinitialize();
            return 0;
        },
        0);
}

const pluginkit::EntryPoints* PluginKit_GetEntryPoints(void) {
    static const pluginkit::EntryPoints table{pluginkit::kEntryPointsVersion, &pluginName, &pluginDescription,
                                              &mimeDescription, &createPlugin};
    return &table;
}
