#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hw2 {

// The byte stream under the simulator link: a Unix socket at a path, or on Windows (Wine has
// no Unix sockets) loopback TCP at the port number the text names.
class LinkSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Null when nothing listens there (or the text names no socket of this platform).
    static std::unique_ptr<LinkSocket> connectTo(const std::string& address);
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    bool sendAll(const uint8_t* data, size_t size, Clock::time_point deadline);
    // Bytes received (more than 0), 0 when the peer closed or the stream failed, -1 when the
    // deadline passed first.
    long receiveSome(uint8_t* buffer, size_t capacity, Clock::time_point deadline);

private:
    explicit LinkSocket(intptr_t handle) : handle_(handle) {}
    intptr_t handle_;
};

} // namespace hw2
