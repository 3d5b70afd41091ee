/*
 * Converts recorder identifiers between the page's and the driver's form: "AB12" becomes
 * "ab12xxxxxxxx" and back.
 */
#include "Plugin/DeviceId.h"

namespace plugin {

std::string normalizeDeviceId(const std::string& pageId) {
    std::string id = pageId;
    if (id.size() < 12)
        id.append(12 - id.size(), 'X');
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return id;
}

std::optional<std::string> pageSerialFromSlot(const std::string& slot) {
    if (slot.size() <= 3)
        return std::nullopt;
    std::string serial = slot;
    for (char& c : serial) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // Upper-casing must come first, because the slot's padding is a lower-case x. An X that ends
    // the serial itself is removed too.
    while (!serial.empty() && serial.back() == 'X')
        serial.pop_back();
    if (serial.empty())
        return std::nullopt;
    return serial;
}

} // namespace plugin
