/*
 * Emulates recorders on a USB bus inside a umockdev testbed, so that a driver using usbfs talks to
 * simulated recorders. plugIn() creates the sysfs entry and the device node, and from then on each
 * ioctl on the node reaches Device::handle(). Submitted transfers wait in queues: OUT data goes to
 * the recorder, its answer becomes packets, and the packets fill IN transfers, which the driver
 * then reaps. UsbFaults bends this path at set points. One mutex guards the table of devices, and
 * another in each Device guards its transfers and faults.
 */
#include "testsupport/EmulatedUsbRecorders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <linux/usbdevice_fs.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <thread>
#include <umockdev.h>
#include <vector>

namespace testsupport {

namespace {

// A packet shorter than this ends an IN transfer, see serveWaitingIn().
constexpr size_t kPacketSize = 64;
constexpr int kBus = 1;

// The recorder's descriptors as sysfs holds them: the device, then its one configuration with one
// vendor-specific interface: bulk IN 0x81, bulk OUT 0x02 and two interrupt IN endpoints that no
// command uses. Full speed, 64-byte packets; strings 1 maker, 2 product, 3 serial.
constexpr const char* kDescriptorsHex = "12010002000000404d2f040000010102030109022e00010100803209040000"
                                        "04ff0000000705810240000007050202400000070583034000"
                                        "0a0705840340000a";

constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kStringDescriptor = 3;
constexpr uint8_t kSerialStringIndex = 3;

// Pads bus and device numbers as usbfs node names need them: 5 becomes "005".
std::string threeDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

// A string descriptor: its length, its type, then UTF-16LE text (the languages for index 0).
std::vector<uint8_t> stringDescriptor(uint8_t index, const std::string& serial) {
    std::vector<uint8_t> out;
    if (index == 0) {
        out = {4, kStringDescriptor, 0x09, 0x04}; // US English
    } else {
        // Any index other than the serial's and the maker's gives the product name.
        const std::string text = index == kSerialStringIndex ? serial : index == 1 ? "Havelmoor" : "HW2";
        // Two header bytes and two for each character: "HW2" gives 2 + 2 * 3 = 8. The length is a
        // single byte, so the text may have at most 126 characters, and the loop below widens
        // ASCII only.
        out = {static_cast<uint8_t>(2 + 2 * text.size()), kStringDescriptor};
        for (char c : text) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(0);
        }
    }
    return out;
}

// Only for data resolved with the size of a whole usbdevfs_urb, as submit() does. The reference
// points into that data, so writing through it changes the URB the driver gets back.
usbdevfs_urb& urbOf(UMockdevIoctlData* data) {
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

} // namespace

// The state of one plugged recorder. The ioctl handler, the slow transfer threads and the outer
// class all work on it, so everything from the mutex down is used with the mutex held; handle()
// takes it for the methods it calls. The handler knows the Device by raw pointer, so a Device must
// outlive its handler's connection.
struct EmulatedUsbRecorders::Device {
    // One transfer the driver submitted that has not been reaped yet.
    struct Urb {
        // Tells whose transfer this is: reaping and discarding touch only the caller's own.
        UMockdevIoctlClient* client;
        UMockdevIoctlData* urb;    // our reference
        UMockdevIoctlData* buffer; // our reference; null for an empty transfer
        // Bytes moved so far, reported as actual_length even when the transfer fails.
        size_t received = 0;
        // An OUT transfer held back by a slow recorder: when it completes. None while a silent
        // one holds it.
        std::optional<std::chrono::steady_clock::time_point> due;
    };

    std::shared_ptr<hw2sim::Recorder> recorder;
    std::string serial;
    std::string sysPath;
    std::string node;
    UMockdevIoctlBase* handler = nullptr;

    std::mutex mutex;
    UsbFaults faults;
    // While set, new claims and transfers fail with ENODEV, but completed transfers can still be
    // reaped.
    bool gone = false;
    bool vanished = false; // its sysfs folder is in the testbed's vanished folder
    // A stalled endpoint stays halted, whoever opens the device, until the host clears it.
    bool haltedIn = false;
    bool haltedOut = false;
    UMockdevIoctlClient* claimedBy = nullptr; // referenced while it holds the claim
    // Packets of the recorder's answer that no IN transfer has taken yet.
    std::deque<std::vector<uint8_t>> packets;
    // Makes the next packet of a long answer on demand and returns false at its end.
    std::function<bool(std::vector<uint8_t>&)> stream;
    bool frontFromStream = false; // the first of `packets` is the stream's
    StreamSent streamSent;
    bool streamFaultShown = false; // the stream's stall or pause happened already
    bool pausingStream = false;
    bool pauseReached = false; // the stream came to its pause (and may have gone on since)
    // Taken from the latest answer: the recorder leaves the bus once its last packet is sent.
    bool disconnectWhenSent = false;
    // A submitted transfer is in exactly one of these three queues, which owns its references
    // until it is reaped or its client is gone.
    std::deque<Urb> waitingIn;
    std::deque<Urb> waitingOut;
    std::deque<Urb> completed;
    // One thread for each slowed OUT transfer. They use this Device and are joined only in its
    // destructor.
    std::vector<std::thread> slowOutClocks;

    ~Device() {
        // Joined before the lock is taken, since each thread needs the lock to finish.
        for (auto& clock : slowOutClocks) {
            clock.join();
        }
        std::lock_guard lock(mutex);
        for (auto* list : {&waitingIn, &waitingOut, &completed}) {
            for (auto& urb : *list) {
                release(urb);
            }
        }
        if (claimedBy) {
            g_object_unref(claimedBy);
        }
        if (handler) {
            g_signal_handlers_disconnect_by_data(handler, this);
            g_object_unref(handler);
        }
    }

    static void release(Urb& urb) {
        if (urb.buffer) {
            g_object_unref(urb.buffer);
        }
        g_object_unref(urb.urb);
    }

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<Device*>(self)->handle(client);
    }

    // Returning FALSE tells umockdev that the request was not handled here; TRUE means that it was
    // answered.
    gboolean handle(UMockdevIoctlClient* client) {
        std::lock_guard lock(mutex);
        // Done first on each request, so a claim left by a client that closed the node cannot make
        // the next one busy.
        forgetVanishedClients();
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            // The argument is a pointer, so the value it points to is resolved before it is
            // written.
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
            *reinterpret_cast<uint32_t*>(caps->data) =
                USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_BULK_CONTINUATION |
                USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                USBDEVFS_CAP_ZERO_PACKET;
            g_object_unref(caps);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            return answer(client, claim(client));
        case USBDEVFS_RELEASEINTERFACE:
            // Only the holder's call gives up the claim; a release by another client changes
            // nothing.
            if (claimedBy == client) {
                g_object_unref(claimedBy);
                claimedBy = nullptr;
            }
            return answer(client, gone ? ENODEV : 0);
        case USBDEVFS_CLEAR_HALT:
            return answer(client, clearHalt(arg));
        case USBDEVFS_RESETEP:
            return answer(client, gone ? ENODEV : 0);
        case USBDEVFS_SUBMITURB:
            return answer(client, submit(client, arg));
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return reap(client, arg);
        case USBDEVFS_DISCARDURB:
            return answer(client, discard(client, *reinterpret_cast<gulong*>(arg->data)));
        default:
            return FALSE;
        }
    }

    // Follows the ioctl convention: 0 on success, or -1 with the error as errno.
    static gboolean answer(UMockdevIoctlClient* client, int error) {
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
        return TRUE;
    }

    void forgetVanishedClients() {
        if (claimedBy && !umockdev_ioctl_client_get_connected(claimedBy)) {
            g_object_unref(claimedBy);
            claimedBy = nullptr;
        }
        for (auto* list : {&waitingIn, &waitingOut, &completed}) {
            // Transfers of a disconnected client can no longer be reaped, so their references are
            // dropped here.
            std::erase_if(*list, [](Urb& urb) {
                if (umockdev_ioctl_client_get_connected(urb.client)) {
                    return false;
                }
                release(urb);
                return true;
            });
        }
    }

    int claim(UMockdevIoctlClient* client) {
        if (gone) {
            return ENODEV;
        }
        if (faults.claimBusy || (claimedBy && claimedBy != client)) {
            return EBUSY;
        }
        // A repeated claim by the holder succeeds without a new session, so its command in
        // progress is kept.
        if (!claimedBy) {
            claimedBy = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
            // A new holder starts with no command in progress.
            recorder->beginSession();
            packets.clear();
            stream = nullptr;
        }
        return 0;
    }

    int clearHalt(UMockdevIoctlData* arg) {
        if (gone) {
            return ENODEV;
        }
        // The argument points to an endpoint address whose top bit gives the direction: 0x81
        // clears the IN halt, 0x02 the OUT halt. A stall fault that is still set halts the
        // endpoint again at the next transfer.
        UMockdevIoctlData* endpoint = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
        if (!endpoint) {
            return EFAULT;
        }
        (*reinterpret_cast<unsigned int*>(endpoint->data) & 0x80 ? haltedIn : haltedOut) = false;
        g_object_unref(endpoint);
        return 0;
    }

    int submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (gone) {
            return ENODEV;
        }
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!urbData) {
            return EFAULT;
        }
        const usbdevfs_urb& urb = urbOf(urbData);
        UMockdevIoctlData* buffer =
            urb.buffer_length > 0
                ? umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                              static_cast<size_t>(urb.buffer_length), nullptr)
                : nullptr;
        // Takes over both references. From here the transfer must either enter a queue or be
        // released.
        Urb pending{client, urbData, buffer, 0, std::nullopt};
        // Control transfers need no claim, as a driver reads strings before it claims the
        // interface; bulk transfers are refused without one.
        if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
            controlTransfer(pending);
        } else if (urb.type != USBDEVFS_URB_TYPE_BULK || (claimedBy != client)) {
            release(pending);
            return EINVAL;
        } else if (urb.endpoint & 0x80) {
            waitingIn.push_back(pending);
            // The recorder may already have packets ready, so the new transfer is served at once.
            serveWaitingIn();
        } else {
            bulkOut(pending);
        }
        return 0;
    }

    // Queues a copy for reaping. The copy now owns the references, so the caller removes its own
    // entry without releasing it.
    void complete(Urb& urb, int status) {
        urbOf(urb.urb).status = status;
        urbOf(urb.urb).actual_length = static_cast<int>(urb.received);
        completed.push_back(urb);
    }

    // Answers the string descriptor requests; any other control request stalls.
    void controlTransfer(Urb& urb) {
        const uint8_t* setup = urb.buffer ? urb.buffer->data : nullptr;
        const size_t length = urb.buffer ? static_cast<size_t>(urb.buffer->data_len) : 0;
        // The buffer starts with the 8-byte setup packet, and the data follows it. Only a
        // device-to-host request for a string descriptor gets past this check.
        if (faults.stallControl || !setup || length < 8 || setup[0] != 0x80 || setup[1] != kGetDescriptor ||
            setup[3] != kStringDescriptor) {
            complete(urb, -EPIPE);
            return;
        }
        const auto text = stringDescriptor(setup[2], serial);
        // The requested length is little-endian in setup bytes 6 and 7.
        const size_t wanted = static_cast<size_t>(setup[6] | setup[7] << 8);
        // For a serial of 8 characters the descriptor has 18 bytes. With 255 requested and a
        // buffer of 263, the smallest of 18, 255 and 255 is sent: 18. The count leaves out the
        // setup packet.
        urb.received = std::min({text.size(), wanted, length - 8});
        std::memcpy(urb.buffer->data + 8, text.data(), urb.received);
        complete(urb, 0);
    }

    void bulkOut(Urb& urb) {
        if (faults.stallOut || haltedOut) {
            // The halt outlasts the fault: after the fault is lifted, transfers still fail until
            // the driver clears the endpoint.
            haltedOut = true;
            complete(urb, -EPIPE);
            return;
        }
        // A transfer also waits when an earlier one does, otherwise commands would overtake each
        // other.
        if (faults.silentOut || faults.slowOut || !waitingOut.empty()) {
            if (faults.slowOut) {
                // Set before the thread starts to sleep, so the time has passed when it wakes.
                urb.due = std::chrono::steady_clock::now() + *faults.slowOut;
                // The thread needs the lock that handle() still holds, so it cannot look at the
                // queue before this transfer is in it, however short the delay.
                slowOutClocks.emplace_back([this, delay = *faults.slowOut] {
                    std::this_thread::sleep_for(delay);
                    std::lock_guard lock(mutex);
                    deliverWaitingOut();
                });
            }
            waitingOut.push_back(urb);
            return;
        }
        deliverOut(urb);
    }

    // The recorder takes the OUT transfer (or as much of it as it takes) and answers.
    void deliverOut(Urb& urb) {
        if (gone) {
            complete(urb, -ENODEV);
            return;
        }
        const size_t length = urb.buffer ? static_cast<size_t>(urb.buffer->data_len) : 0;
        // With cutOutTo 10, a command of 31 bytes reaches the recorder as its first 10, and the
        // driver sees success with an actual length of 10.
        urb.received = faults.cutOutTo ? std::min(length, *faults.cutOutTo) : length;
        hw2sim::Answer answer = recorder->handle(urb.buffer ? urb.buffer->data : nullptr, urb.received);
        // Completed before the answer is served, so the driver reaps the command before the IN
        // transfer that carries the answer.
        complete(urb, 0);
        for (auto& packet : answer.packets) {
            packets.push_back(std::move(packet));
        }
        stream = std::move(answer.stream);
        frontFromStream = false;
        // The counters restart only with a new stream, so lastStream() still tells of the previous
        // one after commands that do not stream.
        if (stream) {
            streamSent = {};
            streamFaultShown = false;
            pausingStream = false;
            pauseReached = false;
        }
        disconnectWhenSent = answer.disconnect;
        // IN transfers may have been submitted before the command, and they get the answer now.
        serveWaitingIn();
    }

    // Completes the held OUT transfers that are due, in order: a slow one once its time came, a
    // silent one once the recorder is no longer silent.
    void deliverWaitingOut() {
        // Stops at the first transfer that is not due, so later ones keep their place. One that
        // queued behind a slow transfer has no time of its own and goes as soon as it is first,
        // unless the recorder is silent.
        while (!waitingOut.empty()) {
            Urb urb = waitingOut.front();
            const bool due = urb.due ? *urb.due <= std::chrono::steady_clock::now() : !faults.silentOut;
            if (!due) {
                return;
            }
            waitingOut.pop_front();
            deliverOut(urb);
        }
    }

    // Whether the next stream packet passes the byte a stream fault names.
    bool passes(const std::optional<size_t>& byte, const std::vector<uint8_t>& packet) const {
        // The byte counts from 0. For byte 1000 and packets of 64, 15 packets make 960 and the
        // next would make 1024, so the fault strikes before the 16th. Ordinary answer packets
        // never match.
        return frontFromStream && byte && streamSent.bytes + packet.size() > *byte;
    }

    // The next IN packet the recorder has for the driver, made now when it streams.
    bool nextPacket() {
        // The stream is asked only when nothing is queued, so at most one of its packets is made
        // ahead of need.
        if (packets.empty() && stream) {
            std::vector<uint8_t> packet;
            if (stream(packet)) {
                packets.push_back(std::move(packet));
                frontFromStream = true;
            } else {
                stream = nullptr;
            }
        }
        if (packets.empty()) {
            return false;
        }
        // Cut in place before the stream faults measure the packet. A packet of 64 bytes cut to 20
        // also becomes a short one and ends its transfer.
        if (faults.cutPacketsTo && packets.front().size() > *faults.cutPacketsTo) {
            packets.front().resize(*faults.cutPacketsTo);
        }
        return true;
    }

    // Fills the waiting IN transfers with what the recorder sends, in order; a transfer ends at a
    // short packet or when full, as on a real bus.
    void serveWaitingIn() {
        while (!waitingIn.empty()) {
            Urb& urb = waitingIn.front();
            const size_t capacity = urb.buffer ? static_cast<size_t>(urb.buffer->data_len) : 0;
            int status = 1; // still waiting
            // Checked before silence, so a halted endpoint fails the transfer even when the
            // recorder is silent.
            if (faults.stallIn || haltedIn) {
                haltedIn = true;
                status = -EPIPE;
            }
            while (status == 1 && !faults.silentIn) {
                if (gone) {
                    status = -ENODEV;
                    break;
                }
                if (!nextPacket()) {
                    // Everything has been sent, so the device leaves now; the next turn of the
                    // loop fails this transfer with ENODEV and keeps the bytes it already has.
                    if (disconnectWhenSent) {
                        gone = true;
                        continue;
                    }
                    break;
                }
                const auto& packet = packets.front();
                if (passes(faults.goneAtStreamByte, packet)) {
                    gone = true;
                    continue;
                }
                // The packet is lost with the stall and not counted as sent. The flag makes this
                // happen once a stream, so after the halt is cleared the stream goes on with the
                // following packet.
                if (!streamFaultShown && passes(faults.stallAtStreamByte, packet)) {
                    streamFaultShown = true;
                    haltedIn = true;
                    packets.pop_front();
                    frontFromStream = false;
                    status = -EPIPE;
                    break;
                }
                // The packet stays at the front and the transfer keeps waiting, until the driver
                // discards it.
                if (!streamFaultShown && passes(faults.pauseAtStreamByte, packet)) {
                    pausingStream = true;
                    pauseReached = true;
                    break;
                }
                // With room for 100 bytes and 64 received, another 64 do not fit. Normally the
                // transfer ends with 64 and the packet is kept for the next one; with overflowIn
                // it takes 36 more and fails.
                if (urb.received + packet.size() > capacity) {
                    if (faults.overflowIn) {
                        std::memcpy(urb.buffer->data + urb.received, packet.data(), capacity - urb.received);
                        urb.received = capacity;
                        packets.pop_front();
                        status = -EOVERFLOW;
                    } else {
                        status = 0;
                    }
                    break;
                }
                // A zero-length packet has nothing to copy, and the transfer may have no buffer at
                // all. It still counts as short and ends the transfer.
                if (!packet.empty()) {
                    std::memcpy(urb.buffer->data + urb.received, packet.data(), packet.size());
                }
                urb.received += packet.size();
                // Counted only once the packet is delivered, so streamSent leaves out packets lost
                // or held back by a fault.
                if (frontFromStream) {
                    streamSent.bytes += packet.size();
                    streamSent.lastPacket = packet.size();
                    frontFromStream = false;
                }
                const bool shortPacket = packet.size() < kPacketSize;
                packets.pop_front();
                if (faults.overflowIn && urb.received == capacity) {
                    status = -EOVERFLOW;
                } else if (shortPacket || urb.received == capacity) {
                    status = 0;
                }
            }
            // The first transfer is still waiting, so those behind it must wait too.
            if (status == 1) {
                return;
            }
            // urb refers to the front element, so it has to be copied to the completed queue
            // before the pop.
            complete(urb, status);
            waitingIn.pop_front();
        }
    }

    // Hands the caller its oldest completed transfer. Neither form of the request blocks here:
    // with nothing completed the answer is EAGAIN, or ENODEV once the device is gone and the
    // caller has no IN transfer waiting.
    gboolean reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        auto own = std::find_if(completed.begin(), completed.end(),
                                [&](const Urb& u) { return u.client == client; });
        if (own == completed.end()) {
            const bool waiting = std::any_of(waitingIn.begin(), waitingIn.end(),
                                             [&](const Urb& u) { return u.client == client; });
            return answer(client, gone && !waiting ? ENODEV : EAGAIN);
        }
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        // Gives back the URB that the driver submitted, by which it recognises the transfer. This
        // must come before release() drops the reference.
        umockdev_ioctl_data_set_ptr(pointer, 0, own->urb);
        g_object_unref(pointer);
        release(*own);
        completed.erase(own);
        return answer(client, 0);
    }

    // The address is the URB's in the driver's memory. A discarded transfer is completed with
    // ENOENT and keeps its partial length, so the driver still has to reap it. One that has
    // already completed is not found and gives EINVAL.
    int discard(UMockdevIoctlClient* client, gulong address) {
        for (auto* list : {&waitingIn, &waitingOut}) {
            auto waiting = std::find_if(list->begin(), list->end(), [&](const Urb& u) {
                return u.client == client && u.urb->client_addr == address;
            });
            if (waiting == list->end()) {
                continue;
            }
            complete(*waiting, -ENOENT);
            list->erase(waiting);
            if (list == &waitingIn && pausingStream) {
                // The driver gave up waiting: the stream goes on with its next transfer.
                pausingStream = false;
                // Marks the pause as used up, otherwise the same packet would stop the next
                // transfer again.
                streamFaultShown = true;
            }
            return 0;
        }
        return EINVAL;
    }

    // Replaces all faults at once and brings back a device that a fault had made leave. Halted
    // endpoints stay halted until the driver clears them.
    void setFaults(const UsbFaults& value) {
        faults = value;
        gone = false;
        // Transfers that a silent recorder held complete now.
        deliverWaitingOut();
        serveWaitingIn();
    }
};

EmulatedUsbRecorders::EmulatedUsbRecorders() {
    // Checked before the testbed is made: without the preload library the process would see the
    // real /dev and /sys.
    if (!preloaded()) {
        throw std::runtime_error("the process runs without umockdev's preload library");
    }
    testbed_ = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
}

EmulatedUsbRecorders::~EmulatedUsbRecorders() {
    // Unplugging works through the testbed, so it has to happen before the testbed is released.
    unplugAll();
    g_object_unref(testbed_);
}

// Made on first use and never deleted, so the bus stays usable during the program's exit. If the
// constructor throws, the next call tries again.
EmulatedUsbRecorders& EmulatedUsbRecorders::ofThisProcess() {
    static auto* bus = new EmulatedUsbRecorders;
    return *bus;
}

bool EmulatedUsbRecorders::preloaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload.so");
}

void EmulatedUsbRecorders::plugIn(std::shared_ptr<hw2sim::Recorder> recorder, SerialSource serial) {
    auto device = std::make_shared<Device>();
    device->recorder = std::move(recorder);
    device->serial = device->recorder->instanceId();
    std::unique_lock lock(mutex_);
    // Addresses only grow and are not reused, so a node path held from an unplugged device never
    // names a new one.
    const int address = nextAddress_++;
    // Address 5 gives the sysfs name "1-5" and the node /dev/bus/usb/001/005.
    const std::string name = std::to_string(kBus) + "-" + std::to_string(address);
    device->sysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + name;
    device->node = "/dev/bus/usb/" + threeDigits(kBus) + "/" + threeDigits(address);
    device->handler = umockdev_ioctl_base_new();
    // The signal holds only a raw pointer; devices_ and later unplugged_ keep the Device alive for
    // it.
    g_signal_connect(device->handler, "handle-ioctl", G_CALLBACK(Device::onIoctl), device.get());
    // The handler first, so the node answers once libusb hears of it.
    if (!umockdev_testbed_attach_ioctl(testbed_, device->node.c_str(), device->handler, nullptr)) {
        throw std::runtime_error("cannot attach the ioctl handler of " + device->node);
    }
    // umockdev's text form wants paths without "/sys" and "/dev/", hence the two cuts. The minor
    // number counts from 0, so address 5 becomes 189:4. The doubled backslashes put an escaped
    // line end into the attribute values.
    std::string text =
        "P: " + device->sysPath.substr(4) + "\nN: " + device->node.substr(5) +
        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: DEVNAME=" + device->node +
        "\nE: BUSNUM=" + threeDigits(kBus) + "\nE: DEVNUM=" + threeDigits(address) +
        "\nE: ID_VENDOR_ID=2f4d\nE: ID_MODEL_ID=0004\nA: busnum=" + std::to_string(kBus) +
        "\\n\nA: devnum=" + std::to_string(address) +
        "\\n\nA: speed=12\\n\nA: dev=189:" + std::to_string(address - 1) +
        "\\n\nA: bConfigurationValue=1\\n\nA: idVendor=2f4d\\n\n" + "A: idProduct=0004\\n\n";
    // Without this attribute a driver has to ask the device itself for the string, which
    // controlTransfer() answers.
    if (serial == SerialSource::Sysfs) {
        text += "A: serial=" + device->serial + "\\n\n";
    }
    text += "H: descriptors=" + std::string(kDescriptorsHex) + "\n";
    devices_[device->serial] = device;
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot add " + device->node + ": " + message);
    }
}

// An unknown id is ignored, unlike in the methods that use plugged(). The table's lock is released
// before the device's own is taken.
void EmulatedUsbRecorders::unplug(const std::string& instanceId) {
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        auto found = devices_.find(instanceId);
        if (found == devices_.end()) {
            return;
        }
        device = found->second;
        devices_.erase(found);
        // Kept to the end: a driver may still hold the node open.
        unplugged_.push_back(device);
    }
    {
        std::lock_guard lock(device->mutex);
        device->gone = true;
        // The testbed looks for the folder at its usual place, so a vanished one is moved back
        // before the device is removed.
        if (device->vanished) {
            std::filesystem::rename(vanishedFolder(*device), root_ + device->sysPath);
            device->vanished = false;
        }
    }
    umockdev_testbed_remove_device(testbed_, device->sysPath.c_str());
    umockdev_testbed_detach_ioctl(testbed_, device->node.c_str(), nullptr);
}

// Keeps only the last part of the sysfs path, such as "1-5", which is unique because addresses
// are.
std::string EmulatedUsbRecorders::vanishedFolder(const Device& device) const {
    return root_ + "/vanished/" + std::filesystem::path(device.sysPath).filename().string();
}

// Takes the device away behind the testbed's back: its sysfs folder is moved aside and, if asked,
// its node is deleted. A second call for the same device leaves the files as they are.
void EmulatedUsbRecorders::vanishUnannounced(const std::string& instanceId, VanishedNode node) {
    const std::shared_ptr<Device> device = plugged(instanceId);
    std::lock_guard lock(device->mutex);
    device->gone = true;
    if (!device->vanished) {
        std::filesystem::create_directories(root_ + "/vanished");
        std::filesystem::rename(root_ + device->sysPath, vanishedFolder(*device));
        if (node == VanishedNode::Removed) {
            std::filesystem::remove(root_ + device->node);
        }
        device->vanished = true;
    }
}

int EmulatedUsbRecorders::nextAddress() const {
    std::lock_guard lock(mutex_);
    return nextAddress_;
}

void EmulatedUsbRecorders::skipAddressesTo(int address) {
    std::lock_guard lock(mutex_);
    // Never goes back: with 7 next, skipping to 5 changes nothing, and skipping to 120 makes 120
    // next.
    nextAddress_ = std::max(nextAddress_, address);
}

void EmulatedUsbRecorders::unplugAll() {
    // The serials are copied first, because unplug() takes the same lock and erases from the
    // table.
    std::vector<std::string> serials;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [serial, device] : devices_) {
            serials.push_back(serial);
        }
    }
    for (const auto& serial : serials) {
        unplug(serial);
    }
}

// Throws std::out_of_range for an id that is not plugged in. The shared pointer keeps the device
// alive after the lock is released, even if another thread unplugs it.
std::shared_ptr<EmulatedUsbRecorders::Device>
EmulatedUsbRecorders::plugged(const std::string& instanceId) const {
    std::lock_guard lock(mutex_);
    return devices_.at(instanceId);
}

void EmulatedUsbRecorders::setFaults(const std::string& instanceId, const UsbFaults& faults) {
    const std::shared_ptr<Device> device = plugged(instanceId);
    std::lock_guard lock(device->mutex);
    device->setFaults(faults);
}

StreamSent EmulatedUsbRecorders::lastStream(const std::string& instanceId) const {
    const std::shared_ptr<Device> device = plugged(instanceId);
    std::lock_guard lock(device->mutex);
    return device->streamSent;
}

bool EmulatedUsbRecorders::streamPaused(const std::string& instanceId) const {
    const std::shared_ptr<Device> device = plugged(instanceId);
    std::lock_guard lock(device->mutex);
    return device->pauseReached;
}

std::string EmulatedUsbRecorders::nodeFile(const std::string& instanceId) const {
    std::lock_guard lock(mutex_);
    return root_ + devices_.at(instanceId)->node;
}

std::string EmulatedUsbRecorders::rootDir() const {
    return root_;
}

// Opens what exists at the time of the call, so recorders plugged in later need another call.
void EmulatedUsbRecorders::openToOtherUsers() const {
    namespace fs = std::filesystem;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    // Writable as /tmp is: a process's udev monitor binds its socket there.
    fs::permissions(root_, fs::perms::all | fs::perms::sticky_bit);
    // The walk does not visit the root itself, so the permissions set above stay.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        // Setting permissions follows a link and would change its target instead.
        if (entry.is_symlink()) {
            continue;
        }
        // Connecting to a socket and opening a device node for transfers both need write
        // permission.
        if (entry.is_socket() || entry.path().string().starts_with(root_ + "/dev/")) {
            fs::permissions(entry.path(), fs::perms::all);
        } else if (entry.is_directory()) {
            fs::permissions(entry.path(), readable);
        } else {
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::group_read,
                            fs::perm_options::add);
        }
    }
}

} // namespace testsupport
