#pragma once

#include "simulators/hw2/Recorder.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace testsupport {

// What an emulated recorder's USB side does wrong; all off by default. A halted pipe stays halted,
// whoever opens the device and whatever the faults become, until the host clears the halt.
struct UsbFaults {
    bool stallIn = false;                             // bulk IN halts: transfers stall (EPIPE)
    bool stallOut = false;                            // bulk OUT halts likewise
    bool silentIn = false;                            // bulk IN transfers never complete
    bool silentOut = false;                           // bulk OUT transfers never complete
    std::optional<std::chrono::milliseconds> slowOut; // each OUT transfer completes this long after it came
    std::optional<size_t> cutOutTo;                   // each OUT transfer takes only this many bytes
    std::optional<size_t> cutPacketsTo;               // every IN packet arrives cut to this many bytes
    bool overflowIn = false; // the recorder sends more than a transfer asks (EOVERFLOW)
    // At the data stream's packet passing this byte: the recorder is gone (ENODEV) ...
    std::optional<size_t> goneAtStreamByte;
    // ... bulk IN halts and that packet is lost; the stream goes on once the halt is cleared ...
    std::optional<size_t> stallAtStreamByte;
    // ... or the stream stops until the driver gives up its waiting transfer, then goes on.
    std::optional<size_t> pauseAtStreamByte;
    bool claimBusy = false;    // claiming the interface fails (EBUSY)
    bool stallControl = false; // control requests (the string descriptors) stall
};

struct StreamSent {
    size_t bytes = 0;
    size_t lastPacket = 0; // the size of its last packet
};

// Where the driver can read an emulated recorder's serial.
enum class SerialSource {
    Sysfs,          // the sysfs attribute and the string descriptor, as the kernel shows a recorder
    DescriptorOnly, // only the string descriptor, which needs the device node opened
};

// What is left of a recorder's device node while it is being unplugged.
enum class VanishedNode {
    Removed,
    Left,
};

// HW2 recorders on an emulated USB bus (umockdev): libusb finds them as plugged-in recorders, with
// a recorder's descriptors, endpoints and serial, and the bulk transfers of each are served by a
// simulated recorder, the same object a simulator socket may serve too.
//
// The process must run with umockdev's preload library (LD_PRELOAD=libumockdev-preload.so.0), and
// the bus must exist before the driver's first call: the driver makes its libusb context once per
// process. So one per test process. Device addresses grow with each recorder plugged in and are
// never reused. Every member may be called from any thread.
class EmulatedUsbRecorders {
public:
    EmulatedUsbRecorders();
    ~EmulatedUsbRecorders();
    EmulatedUsbRecorders(const EmulatedUsbRecorders&) = delete;
    EmulatedUsbRecorders& operator=(const EmulatedUsbRecorders&) = delete;

    // The bus of this test process, made on the first call, which must come before the driver's
    // first call. Never destroyed: neither is the driver's libusb context that watches it.
    static EmulatedUsbRecorders& ofThisProcess();
    // Whether this process runs with umockdev's preload library.
    static bool preloaded();

    // Plugs in the recorder at the next address of bus 1; its serial is its instance id.
    void plugIn(std::shared_ptr<hw2sim::Recorder> recorder, SerialSource serial = SerialSource::Sysfs);
    void unplug(const std::string& instanceId);
    void unplugAll();
    // Takes the recorder's sysfs folder away, and its node unless asked to leave it (still opened,
    // the device answers that it is gone), without the bus announcing it: the moments of an
    // unplugging when the kernel has dropped the device and libusb has not yet heard. unplug()
    // then announces it.
    void vanishUnannounced(const std::string& instanceId, VanishedNode node = VanishedNode::Removed);
    // The address the next recorder plugs in at.
    int nextAddress() const;
    // The next recorder plugs in at this address, or later when that is taken already, as after
    // other devices came and went.
    void skipAddressesTo(int address);
    void setFaults(const std::string& instanceId, const UsbFaults& faults);
    // What the recorder sent of its last data stream.
    StreamSent lastStream(const std::string& instanceId) const;
    // Whether its last data stream came to the pause its faults ask for (it may have gone on since).
    bool streamPaused(const std::string& instanceId) const;

    // The recorder's device node as the testbed holds it (a test may change its mode or remove it).
    std::string nodeFile(const std::string& instanceId) const;
    // The folder the preload library reads as the root (UMOCKDEV_DIR).
    std::string rootDir() const;
    // Lets another user's processes reach the bus: its folders, attributes and the nodes' sockets.
    void openToOtherUsers() const;

    struct Device;

private:
    std::shared_ptr<Device> plugged(const std::string& instanceId) const;
    std::string vanishedFolder(const Device& device) const;

    UMockdevTestbed* testbed_ = nullptr;
    std::string root_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Device>> devices_;
    std::vector<std::shared_ptr<Device>> unplugged_;
    int nextAddress_ = 2; // 1 is the root hub's
};

} // namespace testsupport
