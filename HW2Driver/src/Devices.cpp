/*
 * Finds recorders and opens one for a single exported call. Both open functions pick the backend,
 * list its entries through enumerateWith, choose one and pass it to openFound, which takes that
 * recorder's lock before opening it. The backend choice, the time-outs and the lock table are
 * shared by the whole process.
 */
#include "Devices.h"

#include "DevicePath.h"
#include "DriverLog.h"
#include "SocketTransport.h"
#include "UsbTransport.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

namespace hw2 {

namespace {

std::atomic<int> commandTimeoutMs{Timeouts{}.commandMs};
std::atomic<int> streamTimeoutMs{Timeouts{}.streamMs};

std::mutex overrideMutex;
std::shared_ptr<Transport> transportOverride;

// Entries are never removed and each mutex sits behind its own pointer, so the returned reference
// stays valid after mapMutex is released. Recorders with the same serial text, including an empty
// one, share a mutex.
std::mutex& recorderMutex(const std::string& serial) {
    static std::mutex mapMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard lock(mapMutex);
    auto& entry = locks[serial];
    if (!entry) {
        entry = std::make_unique<std::mutex>();
    }
    return *entry;
}

std::unique_ptr<OpenedDevice> openFound(const std::shared_ptr<Transport>& transport,
                                        const FoundDevice& device) {
    // Taken before open, so a second call on the same recorder waits here until the first
    // OpenedDevice is destroyed. If open fails, the lock is released on return.
    std::unique_lock lock(recorderMutex(device.serial));
    auto connection = transport->open(device.entry);
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<OpenedDevice>(std::move(lock), device.serial, std::move(connection));
}

std::vector<FoundDevice> enumerateWith(Transport& transport) {
    std::vector<FoundDevice> found;
    for (auto& entry : transport.enumerate()) {
        if (found.size() == kMaxDevices) {
            break;
        }
        if (isRecorderPath(entry.path)) {
            // Must be read before entry is moved on the next line.
            std::string serial = serialFromPath(entry.path);
            found.push_back(FoundDevice{std::move(entry), std::move(serial)});
        }
    }
    return found;
}

} // namespace

Timeouts timeouts() {
    return Timeouts{commandTimeoutMs.load(), streamTimeoutMs.load()};
}

void setTimeouts(Timeouts value) {
    commandTimeoutMs = value.commandMs;
    streamTimeoutMs = value.streamMs;
}

void setTransportOverride(std::shared_ptr<Transport> transport) {
    std::lock_guard lock(overrideMutex);
    transportOverride = std::move(transport);
}

std::shared_ptr<Transport> currentTransport() {
    {
        std::lock_guard lock(overrideMutex);
        if (transportOverride) {
            // The caller gets its own share, so replacing the override during a call does not
            // destroy the backend in use.
            return transportOverride;
        }
    }
    const char* socketPath = std::getenv(kSimulatorSocketVariable);
    if (socketPath && *socketPath) {
        return std::make_shared<SocketTransport>(socketPath);
    }
    return usbTransport();
}

std::vector<FoundDevice> enumerateDevices() {
    return enumerateWith(*currentTransport());
}

std::unique_ptr<OpenedDevice> openDeviceByIndex(int index) {
    driverLog().append("open device by index (%d)", index);
    // One transport serves both listing and opening, so the entry goes back to the backend that
    // produced it. The index counts only entries that pass the recorder filter.
    auto transport = currentTransport();
    const auto devices = enumerateWith(*transport);
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) {
        return nullptr;
    }
    return openFound(transport, devices[static_cast<size_t>(index)]);
}

std::unique_ptr<OpenedDevice> openDeviceBySerial(const char* serial) {
    if (!serial) {
        return nullptr;
    }
    char text[kSerialBytes + 1] = {};
    std::strncpy(text, serial, kSerialBytes);
    driverLog().append("open device by serial (%s)", text);
    auto transport = currentTransport();
    for (const auto& device : enumerateWith(*transport)) {
        // Listed serials have at most 12 characters, so comparing 13 bytes also covers the
        // terminator: ab12 does not match ab123. The first match wins.
        if (std::strncmp(device.serial.c_str(), serial, kSerialBytes) == 0) {
            return openFound(transport, device);
        }
    }
    return nullptr;
}

} // namespace hw2
