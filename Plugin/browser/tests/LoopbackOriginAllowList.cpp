// The browser tests' allow-list: only their loopback page, on whatever port the test took.
#include "Plugin/OriginAllowList.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace plugin {

bool isAllowedOrigin(const std::string& origin) {
    constexpr std::string_view page = "http://127.0.0.1:";
    if (!origin.starts_with(page))
        return false;
    const std::string_view port = std::string_view(origin).substr(page.size());
    return !port.empty() && port.size() <= 5 && port.front() != '0' &&
           std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace plugin
