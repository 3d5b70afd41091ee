#include "UsbTransport.h"

#include "DevicePath.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <libusb-1.0/libusb.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hw2 {

namespace {

constexpr int kRecorderInterface = 0;

std::string locatorOf(libusb_device* device) {
    return std::to_string(libusb_get_bus_number(device)) + ":" +
           std::to_string(libusb_get_device_address(device));
}

// The serial string as sysfs shows it, which needs no access to the device itself.
std::string sysfsSerial(libusb_device* device) {
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0) {
        return {};
    }
    std::string name = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i) {
        if (i > 0) {
            name += '.';
        }
        name += std::to_string(ports[i]);
    }
    std::ifstream file("/sys/bus/usb/devices/" + name + "/serial");
    std::string serial;
    std::getline(file, serial);
    return serial;
}

// The serial string read from the device: empty when it cannot be read, none when the device is
// gone (unplugged while it is listed). libusb bounds each string descriptor request by a time-out
// of its own (one second).
std::optional<std::string> descriptorSerial(libusb_device* device, uint8_t index) {
    if (index == 0) {
        return std::string();
    }
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != 0) {
        return opened == LIBUSB_ERROR_NO_DEVICE ? std::nullopt : std::optional<std::string>("");
    }
    unsigned char text[128] = {};
    const int length = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    libusb_close(handle);
    if (length == LIBUSB_ERROR_NO_DEVICE) {
        return std::nullopt;
    }
    return length > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(length))
                      : std::string();
}

class UsbConnection final : public Connection {
public:
    UsbConnection(libusb_device_handle* handle, RecorderPipes pipes) : handle_(handle), pipes_(pipes) {}

    ~UsbConnection() override {
        libusb_release_interface(handle_, kRecorderInterface);
        libusb_close(handle_);
    }

    bool write(const uint8_t* data, size_t size, int timeoutMs) override {
        int sent = 0;
        const int rc = libusb_bulk_transfer(handle_, pipes_.bulkOut, const_cast<uint8_t*>(data),
                                            static_cast<int>(size), &sent, static_cast<unsigned>(timeoutMs));
        clearHaltAfter(rc, pipes_.bulkOut);
        return rc == 0 && static_cast<size_t>(sent) == size;
    }

    ReadEnd read(uint8_t* buffer, size_t capacity, size_t& received, int timeoutMs) override {
        int got = 0;
        const int length = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
        const int rc = libusb_bulk_transfer(handle_, pipes_.bulkIn, buffer, length, &got,
                                            static_cast<unsigned>(timeoutMs));
        clearHaltAfter(rc, pipes_.bulkIn);
        // libusb keeps what arrived before a time-out in `got`.
        received = got > 0 ? static_cast<size_t>(got) : 0;
        if (rc == 0) {
            return ReadEnd::Complete;
        }
        return rc == LIBUSB_ERROR_TIMEOUT ? ReadEnd::TimedOut : ReadEnd::Failed;
    }

private:
    // A stalled pipe stays halted, for every later call too, until the host clears it.
    void clearHaltAfter(int result, uint8_t pipe) {
        if (result == LIBUSB_ERROR_PIPE) {
            libusb_clear_halt(handle_, pipe);
        }
    }

    libusb_device_handle* handle_;
    RecorderPipes pipes_;
};

std::optional<RecorderPipes> recorderPipes(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) {
        return std::nullopt;
    }
    std::vector<EndpointDescription> endpoints;
    if (config->bNumInterfaces > kRecorderInterface &&
        config->interface[kRecorderInterface].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[kRecorderInterface].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            endpoints.push_back(
                {alt.endpoint[i].bEndpointAddress,
                 static_cast<uint8_t>(alt.endpoint[i].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK)});
        }
    }
    libusb_free_config_descriptor(config);
    return pickPipes(endpoints);
}

class UsbTransport final : public Transport {
public:
    UsbTransport() {
        if (libusb_init(&context_) != 0) {
            context_ = nullptr;
        }
    }

    ~UsbTransport() override {
        if (context_) {
            libusb_exit(context_);
        }
    }

    // In the order of bus and device address: the order recorders were plugged in, the same from
    // one call to the next (libusb's own list runs the other way). A recorder found gone while its
    // serial is read is left out: it is no longer connected.
    std::vector<DeviceEntry> enumerate() override {
        std::vector<std::pair<std::pair<int, int>, DeviceEntry>> found;
        forEachRecorder([&](libusb_device* device, const libusb_device_descriptor& descriptor) {
            std::optional<std::string> serial = sysfsSerial(device);
            if (serial->empty()) {
                serial = descriptorSerial(device, descriptor.iSerialNumber);
            }
            if (serial) {
                found.push_back({{libusb_get_bus_number(device), libusb_get_device_address(device)},
                                 {makeDevicePath(descriptor.idVendor, descriptor.idProduct, *serial),
                                  locatorOf(device)}});
            }
            return false;
        });
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<DeviceEntry> entries;
        for (auto& [place, entry] : found) {
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    std::unique_ptr<Connection> open(const DeviceEntry& entry) override {
        std::unique_ptr<Connection> connection;
        forEachRecorder([&](libusb_device* device, const libusb_device_descriptor&) {
            if (locatorOf(device) != entry.locator) {
                return false;
            }
            connection = openRecorder(device);
            return true;
        });
        return connection;
    }

private:
    // Calls `visit` for each device with the recorder's ids until it returns true.
    template <typename Visit> void forEachRecorder(Visit visit) {
        if (!context_) {
            return;
        }
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) == 0 &&
                descriptor.idVendor == kRecorderVendorId && descriptor.idProduct == kRecorderProductId &&
                visit(list[i], descriptor)) {
                break;
            }
        }
        if (count >= 0) {
            libusb_free_device_list(list, 1);
        }
    }

    static std::unique_ptr<Connection> openRecorder(libusb_device* device) {
        const auto pipes = recorderPipes(device);
        libusb_device_handle* handle = nullptr;
        if (!pipes || libusb_open(device, &handle) != 0) {
            return nullptr;
        }
        libusb_set_auto_detach_kernel_driver(handle, 1);
        // The claim is exclusive, as the recorder's own driver opens it.
        if (libusb_claim_interface(handle, kRecorderInterface) != 0) {
            libusb_close(handle);
            return nullptr;
        }
        return std::make_unique<UsbConnection>(handle, *pipes);
    }

    libusb_context* context_ = nullptr;
};

} // namespace

std::shared_ptr<Transport> usbTransport() {
    static const std::shared_ptr<Transport> transport = std::make_shared<UsbTransport>();
    return transport;
}

} // namespace hw2
