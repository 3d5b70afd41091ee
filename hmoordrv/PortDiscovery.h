#pragma once

#include "hmoordrv/ResultCodes.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hmoor {

// Product identifiers of the USB-serial bridges that carry recorders, whatever their vendor: the
// common bridge chip and the recorder's own cable. The own cable's is a stand-in until the one
// its bridge reports is known (its vendor is not known either, and no vendor is compared).
inline constexpr std::string_view kCommonBridgeProductId = "Pid_ea60";
inline constexpr std::string_view kOwnCableProductId = "Pid_8a8e";
inline constexpr std::string_view kBridgeProductIds[] = {kCommonBridgeProductId, kOwnCableProductId};
// USB serial strings of recorder bridges begin with this (letters in any case).
inline constexpr std::string_view kRecorderSerialPrefix = "HV_";

// ASCII letters compared without regard to case; other bytes exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// True when the text after some '&' of a USB device key ("Vid_10c4&Pid_ea60") is, as a whole,
// one of the bridge product identifiers (letters in any case).
bool isBridgeKey(std::string_view keyName);
bool hasRecorderSerialPrefix(std::string_view usbSerial);

// One terminal of the tty class with the USB device above it (empty ids when none).
struct TtyPort {
    std::string devicePath;
    std::string vendorId;
    std::string productId;
    std::string usbSerial;
};

// Discovery results before any port is opened.
inline constexpr int kPortListUnreadable = code(DiscoveryResult::PortListUnreadable);

// Lists <sysfsRoot>/class/tty in name order; 0, or kPortListUnreadable.
int listTtyPorts(const std::filesystem::path& sysfsRoot, const std::filesystem::path& deviceDir,
                 std::vector<TtyPort>& ports);
// The device paths of recorder bridges among the ports, in order.
std::vector<std::string> recorderBridgePorts(const std::vector<TtyPort>& ports);
// Paths separated by ':' (empty entries dropped); null gives none.
std::vector<std::string> overridePorts(const char* list);
// Appends the override ports that are not listed yet.
void appendOverridePorts(std::vector<std::string>& paths, const char* list);

} // namespace hmoor
