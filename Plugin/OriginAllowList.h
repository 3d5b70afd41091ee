#pragma once

#include <string>

namespace plugin {

// Only pages of the analysis service may drive the recorders. The list is fixed when the library
// is built (PLUGIN_ALLOWED_ORIGINS, separated by spaces); an origin matches one entry exactly, as browsers
// write origins: scheme, host and a port only when it is not the scheme's default.
bool isAllowedOrigin(const std::string& origin);

} // namespace plugin
