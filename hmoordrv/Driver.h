#pragma once

#include "hmoordrv/DeviceList.h"
#include "hmoordrv/Timing.h"
#include "hmoordrv/hmoordrv.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hmoor {

// Lists candidate ports in bridge-table order; returns 0 or a discovery failure code.
using PortLister = std::function<int(std::vector<std::string>& paths)>;
// Opens and configures one port; null when it cannot be used.
using PortOpener = std::function<std::unique_ptr<Transport>(const std::string& path)>;

// Discovery inputs of the shipped library: the system's recorder bridges (sysfs; the registry on
// Windows), then HMOORDRV_PORTS; and the system's serial port.
PortLister systemPortLister();
PortOpener systemPortOpener();
PortOpener termiosPortOpener();

// The device list and the operations behind the exports.
class Driver {
public:
    Driver(PortLister lister, PortOpener opener, Timing& timing);

    int getDeviceCount(int* count);
    int getDeviceSettings(DeviceSettingsBlock* block);
    int setDeviceSettings(const DeviceSettingsBlock* block);
    int getMeasurementInfo(int number, MeasurementInfoBlock* info);
    int getMeasurementData(int number, void** buffer);
    int removeMeasurements();
    int selectDevice_CommPort(int portPosition);
    int selectDevice_Index(int index);
    int selectDevice_SerialNumber(int serialNumber);

    const DeviceList& devices() const { return devices_; }

private:
    int readSettingsInto(DeviceListNode& node, DeviceSettingsBlock& block);
    int selectNode(DeviceListNode* node);

    PortLister lister_;
    PortOpener opener_;
    Timing& timing_;
    DeviceList devices_;
};

inline constexpr int kCs8ReplyWaitMs = 10000;
inline constexpr int kEraseReplyWaitMs = 40000;

} // namespace hmoor
