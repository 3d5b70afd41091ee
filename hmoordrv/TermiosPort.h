#pragma once

#include "hmoordrv/Transport.h"

#include <memory>
#include <string>

namespace hmoor {

// A serial port opened exclusively (flock) in raw 460800 8N1 with the 100 ms read time-out.
class TermiosPort final : public Transport {
public:
    // Null when the port cannot be opened, locked or configured (the reason is logged).
    static std::unique_ptr<TermiosPort> open(const std::string& path);
    ~TermiosPort() override;

    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    long read(std::uint8_t* data, std::size_t size) override;
    long write(const std::uint8_t* data, std::size_t size) override;

private:
    explicit TermiosPort(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace hmoor
