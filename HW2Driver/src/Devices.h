#pragma once

#include "Transport.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hw2 {

// Environment variable that points the driver at a simulator process's socket instead of USB.
inline constexpr const char* kSimulatorSocketVariable = "HW2_SIMULATOR_SOCKET";

inline constexpr int kMaxDevices = 50;
inline constexpr size_t kSerialBytes = 13;

// Finite waits: for one command packet, and for the data stream to bring its next bytes.
struct Timeouts {
    int commandMs = 3000;
    int streamMs = 10000;
};
Timeouts timeouts();
void setTimeouts(Timeouts value);

// The backend of the next calls: a test's own, else the simulator named by the environment,
// else USB.
std::shared_ptr<Transport> currentTransport();
void setTransportOverride(std::shared_ptr<Transport> transport);

struct FoundDevice {
    DeviceEntry entry;
    std::string serial; // at most 12 characters
};

// The recorders present now, in backend order, at most kMaxDevices.
std::vector<FoundDevice> enumerateDevices();

// One recorder opened for one exported call. It holds the recorder's lock from opening to
// closing, so calls on the same recorder from several threads take turns.
class OpenedDevice {
public:
    OpenedDevice(std::unique_lock<std::mutex> lock, std::string serial,
                 std::unique_ptr<Connection> connection)
        : lock_(std::move(lock)), serial_(std::move(serial)), connection_(std::move(connection)) {}

    const std::string& serial() const { return serial_; }
    Connection& connection() { return *connection_; }

private:
    std::unique_lock<std::mutex> lock_; // released after the connection is closed
    std::string serial_;
    std::unique_ptr<Connection> connection_;
};

// Null when there is no recorder at that position or with that serial, or it cannot be opened.
std::unique_ptr<OpenedDevice> openDeviceByIndex(int index);
std::unique_ptr<OpenedDevice> openDeviceBySerial(const char* serial);

} // namespace hw2
