#pragma once

#include <optional>
#include <string>

// Recorder identifiers: the driver's serial slots hold twelve lower-case characters padded with
// x; the page sees them upper-cased without the padding.
namespace plugin {

// The page's identifier as the driver compares it: padded with "X" to 12 characters (never
// cut), then lower-cased (A to Z only).
std::string normalizeDeviceId(const std::string& pageId);

// A serial slot of the driver in the page's form: upper-cased, trailing X removed. Nothing for a
// slot of 3 characters or fewer, or one that is all padding.
std::optional<std::string> pageSerialFromSlot(const std::string& slot);

} // namespace plugin
