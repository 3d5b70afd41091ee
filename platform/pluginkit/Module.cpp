// The library's entry points: compiled into each plug-in library, which defines
// getFactoryInstance.
#include "platform/pluginkit/EntryPoints.h"
#include "platform/pluginkit/FactoryBase.h"
#include "platform/pluginkit/WorkerTracker.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace {

// Guards moduleInstances. It is held throughout initialisation and shutdown, and std::mutex is not
// recursive, so the factory's global steps must not call back into an entry point that locks it.
std::mutex moduleMutex;
// Initialisations not yet matched by a shutdown: after two of the first and one of the second it
// is 1, and the library stays up.
int moduleInstances = 0;

// An exception never reaches the host: it is logged on standard error with the step it ended,
// and the step gives its fallback.
template <class Call>
auto withoutException(const char* step, Call&& call, decltype(call()) fallback) noexcept {
    try {
        return call();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plug-in: %s failed: %s\n", step, e.what());
    } catch (...) {
        std::fprintf(stderr, "plug-in: %s failed: unknown exception\n", step);
    }
    return fallback;
}

std::string pluginName() {
    // __func__ is evaluated outside the lambda, so the log names this function and not the
    // lambda's operator().
    return withoutException(
        __func__, [] { return pluginkit::getFactoryInstance()->getPluginName(); }, std::string());
}

std::string pluginDescription(const std::string& mimeType) {
    return withoutException(
        __func__, [&] { return pluginkit::getFactoryInstance()->getPluginDescription(mimeType); },
        std::string());
}

std::string mimeDescription() {
    return withoutException(
        __func__, [] { return pluginkit::getFactoryInstance()->getMimeDescription(); }, std::string());
}

std::shared_ptr<pluginkit::PluginCore> createPlugin(const std::string& mimeType,
                                                    std::shared_ptr<pluginkit::BrowserHost> host) {
    return withoutException(
        __func__,
        [&] {
            {
                // The lock ends with this block, so the factory below runs without the mutex.
                const std::lock_guard lock(moduleMutex);
                if (moduleInstances == 0 || !host)
                    return std::shared_ptr<pluginkit::PluginCore>();
            }
            auto plugin = pluginkit::getFactoryInstance()->createPlugin(mimeType);
            // A null from the factory is passed on as it is. The host is set only after
            // construction, so a plug-in's constructor finds m_host empty.
            if (plugin)
                plugin->setHost(host);
            return plugin;
        },
        std::shared_ptr<pluginkit::PluginCore>());
}

} // namespace

int PluginKit_Initialize(void) {
    return withoutException(
        __func__,
        [] {
            const std::lock_guard lock(moduleMutex);
            // The count rises before the factory's step runs. If that step throws, the inner
            // wrapper logs it and the instance still counts, so 1 is returned.
            if (moduleInstances++ == 0) {
                // Undoes the setAccepting(false) of an earlier last shutdown, so the library can
                // be initialised again.
                pluginkit::libraryWorkers().setAccepting(true);
                withoutException(
                    "globalPluginInitialize",
                    [] {
                        pluginkit::getFactoryInstance()->globalPluginInitialize();
                        // The wrapper needs a value of the fallback's type, so a step without a
                        // result returns a dummy 0.
                        return 0;
                    },
                    0);
            }
            return 1;
        },
        0);
}

void PluginKit_Shutdown(void) {
    withoutException(
        __func__,
        [] {
            const std::lock_guard lock(moduleMutex);
            // With a count of 0 the test stops before the decrement, so an unmatched shutdown
            // cannot make it negative. A count of 2 drops to 1 and returns; a count of 1 drops to
            // 0 and goes on to the teardown.
            if (moduleInstances == 0 || --moduleInstances > 0)
                return 0;
            // Workers use the library's code and the driver state that the deinitialisation
            // releases: no new ones, and the running ones end first.
            pluginkit::libraryWorkers().setAccepting(false);
            pluginkit::libraryWorkers().waitForAll();
            withoutException(
                "globalPluginDeinitialize",
                [] {
                    pluginkit::getFactoryInstance()->globalPluginDeinitialize();
                    return 0;
                },
                0);
            return 0;
        },
        0);
}

const pluginkit::EntryPoints* PluginKit_GetEntryPoints(void) {
    // Static, so the returned pointer outlives the call. The initialisers must follow the field
    // order of EntryPoints.
    static const pluginkit::EntryPoints table{pluginkit::kEntryPointsVersion, &pluginName, &pluginDescription,
                                              &mimeDescription, &createPlugin};
    return &table;
}
