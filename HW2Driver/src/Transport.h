#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hw2 {

// One USB device of the recorders' interface class as a backend found it.
struct DeviceEntry {
    std::string path;    // "\\?\usb#vid_xxxx&pid_xxxx#<serial>#{...}", lower case
    std::string locator; // backend's own key to open the device again
};

// How a read ended; in every case `received` tells what arrived.
enum class ReadEnd {
    Complete, // a short packet came or the buffer is full
    TimedOut, // the wait ran out first
    Failed,   // the pipe broke or the device is gone
};

// An opened recorder: its bulk pipes.
class Connection {
public:
    virtual ~Connection() = default;
    // Writes one packet in full within the time-out.
    virtual bool write(const uint8_t* data, size_t size, int timeoutMs) = 0;
    // Reads one transfer of up to `capacity` bytes: it ends at a short packet or when the
    // buffer is full.
    virtual ReadEnd read(uint8_t* buffer, size_t capacity, size_t& received, int timeoutMs) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    virtual std::vector<DeviceEntry> enumerate() = 0;
    // Null when the device cannot be opened (gone, claimed elsewhere, no bulk pipes).
    virtual std::unique_ptr<Connection> open(const DeviceEntry& device) = 0;
};

} // namespace hw2
