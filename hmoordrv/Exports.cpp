// The library's face: one process-wide driver, built and discovered at load, closed at unload.
#include "hmoordrv/Driver.h"
#include "hmoordrv/hmoordrv.h"

#include <cstdlib>
#include <mutex>

namespace {

hmoor::SystemTiming* g_timing = nullptr;
hmoor::Driver* g_driver = nullptr;
// One call at a time: a second caller waits instead of interleaving its bytes with an exchange.
std::mutex g_callLock;

void ignoreEvent() {}
HmoorEventHandler g_eventHandler = ignoreEvent;

__attribute__((constructor)) void loadLibrary() {
    g_timing = new hmoor::SystemTiming(hmoor::parseWaitScale(std::getenv("HMOORDRV_WAIT_SCALE")));
    g_driver = new hmoor::Driver(hmoor::systemPortLister(), hmoor::systemPortOpener(), *g_timing);
    int count = 0;
    g_driver->getDeviceCount(&count);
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
    const std::lock_guard lock(g_callLock);
    return g_driver->getDeviceCount(count);
}

int getDeviceSettings(DeviceSettingsBlock* block) {
    const std::lock_guard lock(g_callLock);
    return g_driver->getDeviceSettings(block);
}

int setDeviceSettings(const DeviceSettingsBlock* block) {
    const std::lock_guard lock(g_callLock);
    return g_driver->setDeviceSettings(block);
}

int getMeasurementInfo(int number, MeasurementInfoBlock* info) {
    const std::lock_guard lock(g_callLock);
    return g_driver->getMeasurementInfo(number, info);
}

int getMeasurementData(int number, void** buffer) {
    const std::lock_guard lock(g_callLock);
    return g_driver->getMeasurementData(number, buffer);
}

int removeMeasurements(void) {
    const std::lock_guard lock(g_callLock);
    return g_driver->removeMeasurements();
}

int selectDevice_CommPort(int portPosition) {
    const std::lock_guard lock(g_callLock);
    return g_driver->selectDevice_CommPort(portPosition);
}

int selectDevice_Index(int index) {
    const std::lock_guard lock(g_callLock);
    return g_driver->selectDevice_Index(index);
}

int selectDevice_SerialNumber(int serialNumber) {
    const std::lock_guard lock(g_callLock);
    return g_driver->selectDevice_SerialNumber(serialNumber);
}

HmoorEventHandler setEventHandler(HmoorEventHandler handler) {
    // Stored for callers that expect it; the library never calls it.
    const std::lock_guard lock(g_callLock);
    g_eventHandler = handler != nullptr ? handler : ignoreEvent;
    return handler;
}

} // extern "C"
