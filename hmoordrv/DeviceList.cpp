/*
 * Owns the recorders that discovery found and remembers which one is current. Each node sits
 * behind a unique_ptr, so a pointer from a finder stays valid while the vector grows and dangles
 * after clear(). Nodes are appended or cleared together, never removed singly, so a node's index
 * stays equal to its vector slot plus one.
 */
#include "hmoordrv/DeviceList.h"

#include <algorithm>

namespace hmoor {

DeviceSettingsBlock emptySettingsCache() {
    DeviceSettingsBlock block{};
    block.batteryAlarmLimit = block.memoryAlarmLimit = block.item5 = -1;
    block.batteryAlarmOn = block.memoryAlarmOn = -1;
    std::fill(std::begin(block.clock), std::end(block.clock), -1);
    block.shutdownMinutes = block.batteryLevel = block.measurementCount = block.freeMemory = -1;
    return block;
}

int DeviceList::appendDevice(std::unique_ptr<Transport> port, std::int32_t serial, int portPosition) {
    auto node = std::make_unique<DeviceListNode>();
    node->port = std::move(port);
    node->serial = serial;
    // Counted before the push, so the first node gets 1.
    node->index = count() + 1;
    node->portPosition = portPosition;
    node->cache = emptySettingsCache();
    nodes_.push_back(std::move(node));
    return count();
}

DeviceListNode* DeviceList::findDeviceByIndex(int n) {
    if (n < 1 || n > count())
        return nullptr;
    return nodes_[static_cast<std::size_t>(n - 1)].get();
}

DeviceListNode* DeviceList::findByPortPosition(int portPosition) {
    for (const auto& node : nodes_) {
        if (node->portPosition == portPosition)
            return node.get();
    }
    return nullptr;
}

DeviceListNode* DeviceList::findBySerial(std::int32_t serial) {
    for (const auto& node : nodes_) {
        if (node->serial == serial)
            return node.get();
    }
    return nullptr;
}

void DeviceList::clear() {
    // Points into nodes_, so it must not outlive them.
    current_ = nullptr;
    ready_ = false;
    nodes_.clear();
}

} // namespace hmoor
