#pragma once

#include "Transport.h"

#include <string>

namespace hw2 {

// Reaches simulated recorders served by a simulator process (see LinkSocket.h for the address).
class SocketTransport final : public Transport {
public:
    explicit SocketTransport(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    std::vector<DeviceEntry> enumerate() override;
    std::unique_ptr<Connection> open(const DeviceEntry& device) override;

private:
    std::string socketPath_;
};

} // namespace hw2
