#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hw2 {

// Recorder maker's USB vendor id and the recorder's product id.
inline constexpr uint16_t kRecorderVendorId = 0x2f4d;
inline constexpr uint16_t kRecorderProductId = 0x0004;

// A device interface path in the Windows form, lower case, that carries the USB ids and
// the instance id (the serial), so that one filter and one serial rule serve every backend.
std::string makeDevicePath(uint16_t vendorId, uint16_t productId, std::string_view instanceId);

// True when the path carries the recorder's vendor and product text.
bool isRecorderPath(std::string_view path);

// The text after the second '#' up to the next '#', at most 12 characters; empty when the
// path has fewer than two '#'.
std::string serialFromPath(std::string_view path);

} // namespace hw2
