// The library's face: one process-wide driver, built and discovered at load, closed at unload.
// No exception leaves an export: its caller is C code.
#include "hmoordrv/Driver.h"
#include "hmoordrv/Log.h"
#include "hmoordrv/ResultCodes.h"
#include "hmoordrv/hmoordrv.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

namespace {

using hmoor::code;

hmoor::SystemTiming* g_timing = nullptr;
hmoor::Driver* g_driver = nullptr;
// One call at a time: a second caller waits instead of interleaving its bytes with an exchange.
std::mutex g_callLock;

void ignoreEvent() {}
HmoorEventHandler g_eventHandler = ignoreEvent;

// Runs one export on the driver under the call lock. Without a driver, or when an exception
// comes up (memory running out, most likely), the export logs why and gives `failure`.
template <typename Work> int onDriver(const char* exportName, int failure, Work&& work) noexcept {
    try {
        const std::lock_guard lock(g_callLock);
        if (g_driver == nullptr) {
            hmoor::logFailure("%s: the driver could not be set up", exportName);
            return failure;
        }
        return work(*g_driver);
    } catch (const std::bad_alloc&) {
        hmoor::logFailure("%s: out of memory", exportName);
    } catch (const std::exception& e) {
        hmoor::logFailure("%s: %s", exportName, e.what());
    } catch (...) {
        hmoor::logFailure("%s: unknown exception", exportName);
    }
    return failure;
}

__attribute__((constructor)) void loadLibrary() {
    try {
        g_timing = new hmoor::SystemTiming(hmoor::parseWaitScale(std::getenv("HMOORDRV_WAIT_SCALE")),
                                           hmoor::parseReplyPatience(std::getenv("HMOORDRV_REPLY_PATIENCE")));
        g_driver = new hmoor::Driver(hmoor::systemPortLister(), hmoor::systemPortOpener(), *g_timing);
        int count = 0;
        g_driver->getDeviceCount(&count);
    } catch (const std::exception& e) {
        hmoor::logFailure("loading: %s", e.what());
    }
}

__attribute__((destructor)) void unloadLibrary() {
    delete g_driver;
    g_driver = nullptr;
    delete g_timing;
    g_timing = nullptr;
}

} // namespace

extern "C" {

int getDeviceCount(int* count) {
    return onDriver(__func__, code(hmoor::DiscoveryResult::PortListUnreadable),
                    [&](hmoor::Driver& driver) { return driver.getDeviceCount(count); });
}

int getDeviceSettings(DeviceSettingsBlock* block) {
    return onDriver(__func__, code(hmoor::SettingsReadResult::NotReady),
                    [&](hmoor::Driver& driver) { return driver.getDeviceSettings(block); });
}

int setDeviceSettings(const DeviceSettingsBlock* block) {
    return onDriver(__func__, code(hmoor::SettingsWriteResult::NotReady),
                    [&](hmoor::Driver& driver) { return driver.setDeviceSettings(block); });
}

int getMeasurementInfo(int number, MeasurementInfoBlock* info) {
    return onDriver(__func__, code(hmoor::MeasurementResult::Refused),
                    [&](hmoor::Driver& driver) { return driver.getMeasurementInfo(number, info); });
}

int getMeasurementData(int number, void** buffer) {
    return onDriver(__func__, code(hmoor::MeasurementResult::Refused),
                    [&](hmoor::Driver& driver) { return driver.getMeasurementData(number, buffer); });
}

int removeMeasurements(void) {
    return onDriver(__func__, code(hmoor::CommandResult::Failed),
                    [&](hmoor::Driver& driver) { return driver.removeMeasurements(); });
}

int selectDevice_CommPort(int portPosition) {
    return onDriver(__func__, code(hmoor::CommandResult::Failed),
                    [&](hmoor::Driver& driver) { return driver.selectDevice_CommPort(portPosition); });
}

int selectDevice_Index(int index) {
    return onDriver(__func__, code(hmoor::CommandResult::Failed),
                    [&](hmoor::Driver& driver) { return driver.selectDevice_Index(index); });
}

int selectDevice_SerialNumber(int serialNumber) {
    return onDriver(__func__, code(hmoor::CommandResult::Failed),
                    [&](hmoor::Driver& driver) { return driver.selectDevice_SerialNumber(serialNumber); });
}

HmoorEventHandler setEventHandler(HmoorEventHandler handler) {
    // Stored for callers that expect it; the library never calls it.
    try {
        const std::lock_guard lock(g_callLock);
        g_eventHandler = handler != nullptr ? handler : ignoreEvent;
    } catch (const std::exception& e) {
        hmoor::logFailure("%s: %s", __func__, e.what());
    }
    return handler;
}

} // extern "C"
