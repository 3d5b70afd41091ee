/*
 * Walks the space-separated list entry by entry until one equals the page's origin.
 */
#include "Plugin/OriginAllowList.h"

#include <string_view>

namespace plugin {

bool isAllowedOrigin(const std::string& origin) {
    std::string_view entries = PLUGIN_ALLOWED_ORIGINS;
    while (!entries.empty()) {
        const auto end = entries.find(' ');
        // Two spaces in a row yield an empty entry, which an empty origin must not match.
        if (entries.substr(0, end) == origin && !origin.empty())
            return true;
        entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    }
    return false;
}

} // namespace plugin
