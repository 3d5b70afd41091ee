/*
 * Turns the simulator link's frames into the device listing and the packet reads and writes that
 * the transport interface asks for. Listing and opening each make a connection of their own, send
 * one request frame and wait for one reply. The listing's connection closes when the call returns,
 * while an accepted open hands its connection over to the object the caller gets. From then on
 * bytes pass from the stream into a frame reader, and packets pass from the frames into a queue
 * from which a read builds one transfer.
 */
#include "SocketTransport.h"

#include "DevicePath.h"
#include "Devices.h"
#include "LinkSocket.h"
#include "SimulatorLink.h"

#include <cstring>
#include <deque>

namespace hw2 {

namespace {

using Clock = LinkSocket::Clock;

// The link's frames over one stream.
class Socket {
public:
    explicit Socket(std::unique_ptr<LinkSocket> stream) : stream_(std::move(stream)) {}

    static std::unique_ptr<Socket> connectTo(const std::string& address) {
        auto stream = LinkSocket::connectTo(address);
        return stream ? std::make_unique<Socket>(std::move(stream)) : nullptr;
    }

    bool send(const std::vector<uint8_t>& bytes, int timeoutMs) {
        return stream_->sendAll(bytes.data(), bytes.size(), Clock::now() + std::chrono::milliseconds(timeoutMs));
    }

    // The next frame, or nothing when the deadline passes or the peer closes.
    std::optional<link::Frame> receive(Clock::time_point deadline) {
        // Buffered frames go out before the stream is touched, so one chunk holding three frames
        // serves three calls. A frame cut off by the deadline stays in the reader, and a later
        // call completes it.
        for (;;) {
            if (auto frame = reader_.next()) {
                return frame;
            }
            uint8_t chunk[16384];
            const long n = stream_->receiveSome(chunk, sizeof chunk, deadline);
            if (n < 0) {
                return std::nullopt;
            }
            if (n == 0) {
                // Remembered so that read() can tell a lost peer from a time-out, since both come
                // back as no frame.
                peerClosed_ = true;
                return std::nullopt;
            }
            reader_.feed(chunk, static_cast<size_t>(n));
        }
    }

    bool peerClosed() const { return peerClosed_; }

private:
    std::unique_ptr<LinkSocket> stream_;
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
                // Packets are not split. With a capacity of 100, a second 64-byte packet would
                // make 128, so it stays queued for the next read and this one ends with 64 bytes.
                if (received + packet.size() > capacity) {
                    return ReadEnd::Complete;
                }
                if (!packet.empty()) {
                    std::memcpy(buffer + received, packet.data(), packet.size());
                    received += packet.size();
                }
                // Worked out before pop_front, which destroys the packet. An empty packet copies
                // nothing but counts as short, so it ends the transfer too.
                const bool shortPacket = packet.size() < kPacketSize;
                packets_.pop_front();
                if (shortPacket || received == capacity) {
                    return ReadEnd::Complete;
                }
            }
            auto frame = socket_->receive(deadline);
            if (!frame) {
                // Bytes already copied have left the queue, so the caller must use `received`
                // after a time-out or failure as well.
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
    // Sending and receiving each get this time in full, so the two together may take up to twice
    // as long.
    const int timeoutMs = timeouts().commandMs;
    if (!socket || !socket->send(link::frame(link::kList, {}), timeoutMs)) {
        return entries;
    }
    const auto reply = socket->receive(deadlineAfter(timeoutMs));
    if (!reply || reply->kind != link::kList) {
        return entries;
    }
    for (const auto& device : link::decodeDeviceList(reply->payload)) {
        // The instance id doubles as the locator, which open() sends back as the name of the
        // device.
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
    // The size is checked before the first byte is read, as a reply may have an empty payload.
    if (!reply || reply->kind != link::kOpen || reply->payload.size() != 1 ||
        reply->payload[0] != link::kOpened) {
        return nullptr;
    }
    // The reader moves along with the socket, so packets that arrived right behind the reply are
    // kept.
    return std::make_unique<SocketConnection>(std::move(socket));
}

} // namespace hw2
