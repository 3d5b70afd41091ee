#pragma once

// The link between the driver and a simulator process over a Unix stream socket.
//
// Frames both ways: kind (1 byte), payload length (2 bytes, little-endian), payload.
//   driver -> simulator   'L' list the devices          'O' open the device named by the payload
//                         'W' one OUT packet
//   simulator -> driver   'L' device list: per device vendor id (2), product id (2),
//                             id length (1), instance id
//                         'O' one byte: kOpened, kNoDevice or kBusy
//                         'P' one IN packet of 0-64 bytes (0 is a zero-length packet)
// Each connection lists once or opens one device; closing it closes the device.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace hw2::link {

inline constexpr uint8_t kList = 'L';
inline constexpr uint8_t kOpen = 'O';
inline constexpr uint8_t kWrite = 'W';
inline constexpr uint8_t kPacket = 'P';

inline constexpr uint8_t kOpened = 0;
inline constexpr uint8_t kNoDevice = 1;
inline constexpr uint8_t kBusy = 2;

inline constexpr size_t kMaxPayload = 65535;

struct Frame {
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
};

inline void appendFrame(std::vector<uint8_t>& out, uint8_t kind, const uint8_t* payload, size_t size) {
    out.push_back(kind);
    out.push_back(static_cast<uint8_t>(size));
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.insert(out.end(), payload, payload + size);
}

inline std::vector<uint8_t> frame(uint8_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    appendFrame(out, kind, payload.data(), payload.size());
    return out;
}

// Collects received bytes and cuts them into frames.
class FrameReader {
public:
    void feed(const uint8_t* data, size_t size) { buffer_.insert(buffer_.end(), data, data + size); }

    std::optional<Frame> next() {
        if (buffer_.size() - start_ < 3) {
            return std::nullopt;
        }
        const size_t size = buffer_[start_ + 1] | (buffer_[start_ + 2] << 8);
        if (buffer_.size() - start_ < 3 + size) {
            return std::nullopt;
        }
        Frame f{buffer_[start_],
                std::vector<uint8_t>(buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + 3),
                                     buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + 3 + size))};
        start_ += 3 + size;
        if (start_ == buffer_.size()) {
            buffer_.clear();
            start_ = 0;
        }
        return f;
    }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
};

struct ListedDevice {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string instanceId;
};

inline std::vector<uint8_t> encodeDeviceList(const std::vector<ListedDevice>& devices) {
    std::vector<uint8_t> out;
    for (const auto& d : devices) {
        const size_t length = d.instanceId.size() < 255 ? d.instanceId.size() : 255;
        out.insert(out.end(), {static_cast<uint8_t>(d.vendorId), static_cast<uint8_t>(d.vendorId >> 8),
                               static_cast<uint8_t>(d.productId), static_cast<uint8_t>(d.productId >> 8),
                               static_cast<uint8_t>(length)});
        out.insert(out.end(), d.instanceId.begin(),
                   d.instanceId.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return out;
}

inline std::vector<ListedDevice> decodeDeviceList(const std::vector<uint8_t>& payload) {
    std::vector<ListedDevice> devices;
    size_t at = 0;
    while (payload.size() - at >= 5) {
        const size_t length = payload[at + 4];
        if (payload.size() - at - 5 < length) {
            break;
        }
        devices.push_back({static_cast<uint16_t>(payload[at] | payload[at + 1] << 8),
                           static_cast<uint16_t>(payload[at + 2] | payload[at + 3] << 8),
                           std::string(payload.begin() + static_cast<std::ptrdiff_t>(at + 5),
                                       payload.begin() + static_cast<std::ptrdiff_t>(at + 5 + length))});
        at += 5 + length;
    }
    return devices;
}

} // namespace hw2::link
