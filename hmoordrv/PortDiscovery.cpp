/*
 * Turns the system's tty class into the list of ports that may carry a recorder. listTtyPorts
 * pairs each terminal with the ids of the USB device above it, and recorderBridgePorts keeps those
 * whose product id and serial prefix both match. appendOverridePorts then adds paths from a ':'
 * separated list, which pass no such filter. The functions share no state; the caller's vectors
 * carry the result from one to the next.
 */
#include "hmoordrv/PortDiscovery.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace hmoor {

namespace fs = std::filesystem;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower needs a value in the range of unsigned char, so a plain char above 0x7f
               // must be cast first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

std::string readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

// The nearest folder at or above start (and inside root) that describes a USB device.
fs::path usbDeviceAbove(fs::path start, const fs::path& root) {
    // Climbs from a terminal's device folder, for example from an interface folder 1-2:1.0 to the
    // device folder 1-2, which holds idProduct.
    std::error_code error;
    for (fs::path folder = start; !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        const auto relative = folder.lexically_relative(root);
        // A relative path that begins with ".." means the climb has left root.
        if (relative.empty() || *relative.begin() == "..")
            break;
        if (fs::exists(folder / "idProduct", error))
            return folder;
    }
    return {};
}

} // namespace

bool isBridgeKey(std::string_view keyName) {
    // Tries the text after each '&' up to the end of the key: "Vid_10c4&Pid_ea60" matches, while
    // "Vid_10c4&Pid_ea60&MI_00" does not, as neither "Pid_ea60&MI_00" nor "MI_00" is an id.
    for (std::size_t amp = keyName.find('&'); amp != std::string_view::npos;
         amp = keyName.find('&', amp + 1)) {
        const std::string_view rest = keyName.substr(amp + 1);
        for (const std::string_view id : kBridgeProductIds) {
            if (equalsIgnoringCase(rest, id))
                return true;
        }
    }
    return false;
}

bool hasRecorderSerialPrefix(std::string_view usbSerial) {
    return usbSerial.size() >= kRecorderSerialPrefix.size() &&
           equalsIgnoringCase(usbSerial.substr(0, kRecorderSerialPrefix.size()), kRecorderSerialPrefix);
}

int listTtyPorts(const fs::path& sysfsRoot, const fs::path& deviceDir, std::vector<TtyPort>& ports) {
    ports.clear();
    std::error_code error;
    const fs::path classDir = sysfsRoot / "class" / "tty";
    fs::directory_iterator entries(classDir, error);
    if (error)
        return kPortListUnreadable;
    // The device paths below have their links resolved, so root must be resolved too or the
    // comparison in usbDeviceAbove would fail.
    const fs::path root = fs::weakly_canonical(sysfsRoot, error);
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting keeps port positions repeatable.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        TtyPort port;
        port.devicePath = (deviceDir / name).string();
        // Terminals without a device link fail here and are still listed, with empty ids.
        const fs::path device = fs::canonical(classDir / name / "device", error);
        if (!error) {
            const fs::path usb = usbDeviceAbove(device, root);
            if (!usb.empty()) {
                port.vendorId = readAttribute(usb / "idVendor");
                port.productId = readAttribute(usb / "idProduct");
                port.usbSerial = readAttribute(usb / "serial");
            }
        }
        ports.push_back(std::move(port));
    }
    return 0;
}

std::vector<std::string> recorderBridgePorts(const std::vector<TtyPort>& ports) {
    std::vector<std::string> paths;
    for (const TtyPort& port : ports) {
        if (port.productId.empty())
            continue;
        // sysfs gives the bare number, such as "ea60", so a key is built in the form isBridgeKey
        // expects.
        const std::string keyName = "Vid_" + port.vendorId + "&Pid_" + port.productId;
        if (isBridgeKey(keyName) && hasRecorderSerialPrefix(port.usbSerial))
            paths.push_back(port.devicePath);
    }
    return paths;
}

std::vector<std::string> overridePorts(const char* list) {
    std::vector<std::string> paths;
    if (list == nullptr)
        return paths;
    const std::string_view text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further ':' find gives npos, and min turns that into the end of the text. For
        // "a::b" the ranges are 0-1, 2-2 (dropped) and 3-4.
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start)
            paths.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

void appendOverridePorts(std::vector<std::string>& paths, const char* list) {
    for (std::string& extra : overridePorts(list)) {
        // paths grows during the loop, so repeats within the list are dropped as well.
        if (std::find(paths.begin(), paths.end(), extra) == paths.end())
            paths.push_back(std::move(extra));
    }
}

} // namespace hmoor
