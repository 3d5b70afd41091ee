#include "SocketTransport.h"

#include "DevicePath.h"
#include "Devices.h"
#include "SimulatorLink.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hw2 {

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static std::unique_ptr<Socket> connectTo(const std::string& path) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) {
            return nullptr;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return nullptr;
        }
        auto socket = std::make_unique<Socket>(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return nullptr;
        }
        return socket;
    }

    bool send(const std::vector<uint8_t>& bytes, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(POLLOUT, deadline)) {
                return false;
            }
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                return false;
            }
            sent += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return true;
    }

    // The next frame, or nothing when the deadline passes or the peer closes.
    std::optional<link::Frame> receive(Clock::time_point deadline) {
        for (;;) {
            if (auto frame = reader_.next()) {
                return frame;
            }
            if (!waitFor(POLLIN, deadline)) {
                return std::nullopt;
            }
            uint8_t chunk[16384];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                peerClosed_ = true;
                return std::nullopt;
            }
            if (n > 0) {
                reader_.feed(chunk, static_cast<size_t>(n));
            }
        }
    }

    bool peerClosed() const { return peerClosed_; }

private:
    bool waitFor(short events, Clock::time_point deadline) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) {
                return false;
            }
            pollfd p{fd_, events, 0};
            const int rc = ::poll(&p, 1, static_cast<int>(left));
            if (rc > 0) {
                return true;
            }
            if (rc == 0 || errno != EINTR) {
                return false;
            }
        }
    }

    int fd_;
    link::FrameReader reader_;
    bool peerClosed_ = false;
};

Clock::time_point deadlineAfter(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

class SocketConnection final : public Connection {
public:
    explicit SocketConnection(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}

    bool write(const uint8_t* data, size_t size, int timeoutMs) override {
        return socket_->send(link::frame(link::kWrite, std::vector<uint8_t>(data, data + size)), timeoutMs);
    }

    ReadEnd read(uint8_t* buffer, size_t capacity, size_t& received, int timeoutMs) override {
        received = 0;
        const auto deadline = deadlineAfter(timeoutMs);
        for (;;) {
            while (!packets_.empty()) {
                const auto& packet = packets_.front();
                if (received + packet.size() > capacity) {
                    return ReadEnd::Complete;
                }
                if (!packet.empty()) {
                    std::memcpy(buffer + received, packet.data(), packet.size());
                    received += packet.size();
                }
                const bool shortPacket = packet.size() < kPacketSize;
                packets_.pop_front();
                if (shortPacket || received == capacity) {
                    return ReadEnd::Complete;
                }
            }
            auto frame = socket_->receive(deadline);
            if (!frame) {
                return socket_->peerClosed() ? ReadEnd::Failed : ReadEnd::TimedOut;
            }
            if (frame->kind == link::kPacket && frame->payload.size() <= kPacketSize) {
                packets_.push_back(std::move(frame->payload));
            }
        }
    }

private:
    static constexpr size_t kPacketSize = 64;

    std::unique_ptr<Socket> socket_;
    std::deque<std::vector<uint8_t>> packets_;
};

} // namespace

std::vector<DeviceEntry> SocketTransport::enumerate() {
    std::vector<DeviceEntry> entries;
    auto socket = Socket::connectTo(socketPath_);
    const int timeoutMs = timeouts().commandMs;
    if (!socket || !socket->send(link::frame(link::kList, {}), timeoutMs)) {
        return entries;
    }
    const auto reply = socket->receive(deadlineAfter(timeoutMs));
    if (!reply || reply->kind != link::kList) {
        return entries;
    }
    for (const auto& device : link::decodeDeviceList(reply->payload)) {
        entries.push_back(
            {makeDevicePath(device.vendorId, device.productId, device.instanceId), device.instanceId});
    }
    return entries;
}

std::unique_ptr<Connection> SocketTransport::open(const DeviceEntry& device) {
    auto socket = Socket::connectTo(socketPath_);
    const int timeoutMs = timeouts().commandMs;
    if (!socket || !socket->send(link::frame(link::kOpen, std::vector<uint8_t>(device.locator.begin(),
                                                                               device.locator.end())),
                                 timeoutMs)) {
        return nullptr;
    }
    const auto reply = socket->receive(deadlineAfter(timeoutMs));
    if (!reply || reply->kind != link::kOpen || reply->payload.size() != 1 ||
        reply->payload[0] != link::kOpened) {
        return nullptr;
    }
    return std::make_unique<SocketConnection>(std::move(socket));
}

} // namespace hw2
