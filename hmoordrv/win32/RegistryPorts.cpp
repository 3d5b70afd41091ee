// Discovery on Windows: the recorder bridges' COM ports from the registry's USB device tree,
// kept when the system's serial-port list has them too.
#include "hmoordrv/Driver.h"
#include "hmoordrv/PortDiscovery.h"
#include "hmoordrv/ResultCodes.h"
#include "Win32SerialPort.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace hmoor {

namespace {

constexpr DWORD kNameChars = 256;
constexpr size_t kMaxPortName = 6;

// Closes a registry key at the end of its scope.
class Key {
public:
    Key() = default;
    ~Key() {
        if (key_) {
            RegCloseKey(key_);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool open(HKEY parent, const char* path) {
        return RegOpenKeyExA(parent, path, 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

    // The subkey names, in the registry's order.
    std::vector<std::string> subkeys() const {
        std::vector<std::string> names;
        char name[kNameChars + 1];
        for (DWORD i = 0;; ++i) {
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    struct TextValue {
        std::string name;
        std::string data;
    };

    // The values in order (names up to 256 characters, data up to 256 bytes); false when the
    // first one fails for another reason than the end of the list.
    bool textValues(std::vector<TextValue>& values) const {
        for (DWORD i = 0;; ++i) {
            char name[kNameChars + 1];
            BYTE data[kNameChars + 1] = {};
            DWORD nameLength = sizeof name;
            DWORD dataLength = kNameChars;
            const LONG rc = RegEnumValueA(key_, i, name, &nameLength, nullptr, nullptr, data, &dataLength);
            if (rc != ERROR_SUCCESS) {
                return rc == ERROR_NO_MORE_ITEMS || i > 0;
            }
            values.push_back({std::string(name, nameLength), reinterpret_cast<const char*>(data)});
        }
    }

private:
    HKEY key_ = nullptr;
};

// The port name between the first '(' and the next ')', empty when there is none or it is
// longer than a port name may be.
std::string portInFriendlyName(std::string_view friendly) {
    const size_t open = friendly.find('(');
    const size_t close = open == std::string_view::npos ? open : friendly.find(')', open + 1);
    if (close == std::string_view::npos || close - open - 1 > kMaxPortName) {
        return {};
    }
    return std::string(friendly.substr(open + 1, close - open - 1));
}

// The values' data of HARDWARE\DEVICEMAP\SERIALCOMM; false when the key cannot be read.
bool systemSerialPorts(std::vector<std::string>& ports) {
    Key key;
    std::vector<Key::TextValue> values;
    if (!key.open(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM") || !key.textValues(values)) {
        return false;
    }
    for (const auto& value : values) {
        ports.push_back(value.data);
    }
    return true;
}

// The bridge ports of one instance key: its FriendlyName's port, when the system lists it.
void addInstancePort(const Key& instance, const std::vector<std::string>& systemPorts,
                     std::vector<std::string>& bridgePorts) {
    std::vector<Key::TextValue> values;
    instance.textValues(values);
    for (const auto& value : values) {
        if (!equalsIgnoringCase(value.name, "FriendlyName")) {
            continue;
        }
        const std::string port = portInFriendlyName(value.data);
        const bool listed = std::any_of(systemPorts.begin(), systemPorts.end(),
                                        [&](const std::string& p) { return equalsIgnoringCase(p, port); });
        if (!port.empty() && listed) {
            bridgePorts.push_back(port);
        }
    }
}

int registryBridgePorts(std::vector<std::string>& bridgePorts) {
    std::vector<std::string> systemPorts;
    if (!systemSerialPorts(systemPorts)) {
        return code(DiscoveryResult::PortListUnreadable);
    }
    Key usb;
    if (!usb.open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\")) {
        return code(DiscoveryResult::UsbTreeUnreadable);
    }
    for (const std::string& device : usb.subkeys()) {
        if (!isBridgeKey(device)) {
            continue;
        }
        Key bridge;
        if (!bridge.open(usb.get(), device.c_str())) {
            return code(DiscoveryResult::BridgeKeyUnreadable);
        }
        for (const std::string& instanceName : bridge.subkeys()) {
            if (!hasRecorderSerialPrefix(instanceName)) {
                continue;
            }
            Key instance;
            if (!instance.open(bridge.get(), instanceName.c_str())) {
                return code(DiscoveryResult::InstanceKeyUnreadable);
            }
            addInstancePort(instance, systemPorts, bridgePorts);
        }
    }
    return code(DiscoveryResult::Found);
}

} // namespace

PortLister systemPortLister() {
    return [](std::vector<std::string>& paths) {
        std::vector<std::string> bridgePorts;
        const int result = registryBridgePorts(bridgePorts);
        if (result != code(DiscoveryResult::Found)) {
            return result;
        }
        paths = std::move(bridgePorts);
        appendOverridePorts(paths, std::getenv("HMOORDRV_PORTS"));
        return code(DiscoveryResult::Found);
    };
}

PortOpener systemPortOpener() {
    return [](const std::string& portName) -> std::unique_ptr<Transport> { return Win32SerialPort::open(portName); };
}

} // namespace hmoor
