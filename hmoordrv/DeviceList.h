#pragma once

#include "hmoordrv/Transport.h"
#include "hmoordrv/hmoordrv.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace hmoor {

// One recorder found by discovery; its port stays open while the node exists.
struct DeviceListNode {
    std::unique_ptr<Transport> port;
    std::int32_t serial = 0;
    int index = 0;
    int portPosition = 0;
    DeviceSettingsBlock cache{};
    // Data lengths of the last information read per measurement number: the bound of its data.
    std::map<int, std::size_t> dataLengths;
};

// A settings block as a new node's cache holds it: empty texts, -1 in every integer.
DeviceSettingsBlock emptySettingsCache();

class DeviceList {
public:
    // Appends a node with the next 1-based index and returns that index.
    int appendDevice(std::unique_ptr<Transport> port, std::int32_t serial, int portPosition);
    // The node at 1-based position n, or null.
    DeviceListNode* findDeviceByIndex(int n);
    DeviceListNode* findByPortPosition(int portPosition);
    DeviceListNode* findBySerial(std::int32_t serial);
    // Closes every port and empties the list.
    void clear();

    int count() const { return static_cast<int>(nodes_.size()); }
    DeviceListNode* current() const { return current_; }
    void setCurrent(DeviceListNode* node) { current_ = node; }
    bool ready() const { return ready_; }
    void setReady(bool ready) { ready_ = ready; }

private:
    std::vector<std::unique_ptr<DeviceListNode>> nodes_;
    DeviceListNode* current_ = nullptr;
    bool ready_ = false;
};

} // namespace hmoor
