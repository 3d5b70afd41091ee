// Recorders on Windows: SetupAPI lists the device interfaces of the recorders' class, WinUSB
// moves the packets over the bulk pipes.
#include "UsbTransport.h"

#include "DevicePath.h"

#include <windows.h>
#include <setupapi.h>
#include <winusb.h>

#include <string>
#include <vector>

namespace hw2 {

namespace {

// The interface class under which the recorder's WinUSB installation registers it.
const GUID kRecorderInterfaceClass = {
    0x6a0f4c2e, 0x87b1, 0x4d5e, {0x9c, 0x3a, 0x2f, 0x4d, 0x00, 0x04, 0x00, 0x01}};

// Device paths are ASCII: each 16-bit unit keeps its low byte.
std::string narrowed(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        out += static_cast<char>(*text & 0xFF);
    }
    return out;
}

// Reverses narrowed() for ASCII text, so a listed path reaches CreateFileW unchanged.
std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Owns both handles from construction to destruction. openRecorder() creates it last, once the
// bulk pipes are known, so its methods need no check for missing handles.
class WinUsbConnection final : public Connection {
public:
    WinUsbConnection(HANDLE file, WINUSB_INTERFACE_HANDLE usb, RecorderPipes pipes)
        : file_(file), usb_(usb), pipes_(pipes) {}

    // In WinUSB's documented order: first what WinUsb_Initialize made from the file handle, then
    // the file handle itself; each is released whatever became of the other.
    ~WinUsbConnection() override {
        WinUsb_Free(usb_);
        CloseHandle(file_);
    }

    bool write(const uint8_t* data, size_t size, int timeoutMs) override {
        ULONG sent = 0;
        // The chain stops at the first failure, so nothing is written unless the time-out was set.
        // A write that moved fewer bytes than asked counts as failed.
        return setTimeout(pipes_.bulkOut, timeoutMs) &&
               WinUsb_WritePipe(usb_, pipes_.bulkOut, const_cast<PUCHAR>(data), static_cast<ULONG>(size),
                                &sent, nullptr) &&
               sent == size;
    }

    ReadEnd read(uint8_t* buffer, size_t capacity, size_t& received, int timeoutMs) override {
        // Set first, so that a failure before the transfer reports no bytes.
        received = 0;
        if (!setTimeout(pipes_.bulkIn, timeoutMs)) {
            return ReadEnd::Failed;
        }
        ULONG got = 0;
        // WinUSB takes a 32-bit length, so a larger buffer is filled up to MAXDWORD at most in one
        // call.
        const ULONG length = capacity > MAXDWORD ? MAXDWORD : static_cast<ULONG>(capacity);
        const BOOL done = WinUsb_ReadPipe(usb_, pipes_.bulkIn, buffer, length, &got, nullptr);
        received = got;
        if (done) {
            return ReadEnd::Complete;
        }
        // The error code must be fetched before another Windows call can overwrite it. `received`
        // is already set by then, whatever the outcome.
        return GetLastError() == ERROR_SEM_TIMEOUT ? ReadEnd::TimedOut : ReadEnd::Failed;
    }

private:
    // Every wait is finite: the pipe's time-out follows the call's.
    bool setTimeout(UCHAR pipe, int timeoutMs) {
        // WinUSB takes 0 as waiting without end, and a negative number would turn into a huge
        // unsigned one. Both become 1 ms.
        ULONG value = timeoutMs > 0 ? static_cast<ULONG>(timeoutMs) : 1;
        return WinUsb_SetPipePolicy(usb_, pipe, PIPE_TRANSFER_TIMEOUT, sizeof value, &value);
    }

    HANDLE file_;
    WINUSB_INTERFACE_HANDLE usb_;
    RecorderPipes pipes_;
};

std::unique_ptr<Connection> openRecorder(const std::string& path) {
    // WinUsb_Initialize requires a file handle opened with FILE_FLAG_OVERLAPPED, although the
    // transfers here are synchronous.
    const HANDLE file = CreateFileW(widened(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    if (!WinUsb_Initialize(file, &usb)) {
        // Until the connection object exists nothing owns the handles, so each early return has to
        // release what was opened so far.
        CloseHandle(file);
        return nullptr;
    }
    USB_INTERFACE_DESCRIPTOR interface{};
    std::vector<EndpointDescription> endpoints;
    if (WinUsb_QueryInterfaceSettings(usb, 0, &interface)) {
        for (UCHAR i = 0; i < interface.bNumEndpoints; ++i) {
            WINUSB_PIPE_INFORMATION pipe{};
            if (WinUsb_QueryPipe(usb, 0, i, &pipe)) {
                // WinUSB numbers its pipe types as USB descriptors do (bulk is 2), so the value
                // fits without translation.
                endpoints.push_back({pipe.PipeId, static_cast<uint8_t>(pipe.PipeType)});
            }
        }
    }
    const auto pipes = pickPipes(endpoints);
    if (!pipes) {
        WinUsb_Free(usb);
        CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<WinUsbConnection>(file, usb, *pipes);
}

// Keeps no state between calls: each listing asks SetupAPI afresh, and opening needs just the path
// held in the entry.
class WinUsbTransport final : public Transport {
public:
    std::vector<DeviceEntry> enumerate() override {
        std::vector<DeviceEntry> entries;
        const HDEVINFO devices = SetupDiGetClassDevsW(&kRecorderInterfaceClass, nullptr, nullptr,
                                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (devices == INVALID_HANDLE_VALUE) {
            return entries;
        }
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        // SetupAPI checks this size to tell the structure's version and fails the call when it is
        // not set.
        interfaceData.cbSize = sizeof interfaceData;
        for (DWORD k = 0; SetupDiEnumDeviceInterfaces(devices, nullptr, &kRecorderInterfaceClass, k, &interfaceData);
             ++k) {
            DWORD size = 0;
            // The first call passes no buffer and is expected to fail with
            // ERROR_INSUFFICIENT_BUFFER, leaving the needed byte count in `size`; the second call
            // fills the buffer.
            SetupDiGetDeviceInterfaceDetailW(devices, &interfaceData, nullptr, 0, &size, nullptr);
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
                break;
            }
            std::vector<uint8_t> buffer(size);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
            // This is the size of the fixed structure, not of the buffer, which also has to hold
            // the path that follows.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(devices, &interfaceData, detail, size, nullptr, nullptr)) {
                break;
            }
            std::string path = narrowed(detail->DevicePath);
            // The path is also the locator, as CreateFileW needs nothing else to open the device.
            entries.push_back({path, path});
        }
        SetupDiDestroyDeviceInfoList(devices);
        return entries;
    }

    std::unique_ptr<Connection> open(const DeviceEntry& device) override { return openRecorder(device.locator); }
};

} // namespace

std::shared_ptr<Transport> usbTransport() {
    // Created on the first call and then shared by all callers.
    static const auto transport = std::make_shared<WinUsbTransport>();
    return transport;
}

} // namespace hw2
