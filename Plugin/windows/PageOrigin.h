#pragma once

#include <string>

namespace plugin::com {

// The origin of a page address as browsers write it: scheme and host in lower case, and the port
// only when it is not the scheme's default. Empty for an address without scheme or host.
std::string originOfAddress(const std::string& address);

} // namespace plugin::com
