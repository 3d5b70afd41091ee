#pragma once

#include "hmoordrv/Transport.h"

#include <memory>
#include <string>

namespace hmoor {

// A COM port opened exclusively in 460800 8N1 with RTS off and the 100 ms read time-out.
class Win32SerialPort final : public Transport {
public:
    // Opens "\\.\" + portName; null when the port cannot be opened or configured (logged).
    static std::unique_ptr<Win32SerialPort> open(const std::string& portName);
    ~Win32SerialPort() override;

    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    long read(std::uint8_t* data, std::size_t size) override;
    long write(const std::uint8_t* data, std::size_t size) override;

private:
    explicit Win32SerialPort(void* handle) : handle_(handle) {}
    void* handle_;
};

} // namespace hmoor
