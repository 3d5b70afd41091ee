#include "Plugin/windows/PageOrigin.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace plugin::com {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isControlOrSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The address as a browser reads it: without the control characters and spaces around it, and
// without tabs and line breaks anywhere.
std::string cleaned(const std::string& address) {
    const auto first = std::find_if_not(address.begin(), address.end(), isControlOrSpace);
    const auto last = std::find_if_not(address.rbegin(), address.rend(), isControlOrSpace).base();
    std::string text;
    for (auto c = first; c < last; ++c)
        if (*c != '\t' && *c != '\n' && *c != '\r')
            text += *c;
    return text;
}

// The port's number as text; nothing for a text that is no port (digits only, at most 65535).
std::optional<std::string> portNumber(std::string_view digits) {
    unsigned long value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return std::to_string(value);
}

// The origin of a cleaned http or https address; empty for any other.
std::string httpOrigin(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {};
    const std::string scheme = lowered(text.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return {};
    // Any run of slashes, either way round, comes before the authority, which ends at the next
    // slash (either way round), query or fragment.
    const std::size_t authorityStart = std::min(text.find_first_not_of("/\\", colon + 1), text.size());
    const std::size_t authorityEnd = std::min(text.find_first_of("/\\?#", authorityStart), text.size());
    std::string_view authority(text.data() + authorityStart, authorityEnd - authorityStart);
    // User information, up to the last '@', never belongs to the origin.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string port;
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        host = authority.substr(0, portColon);
        if (const std::string_view digits = authority.substr(portColon + 1); !digits.empty()) {
            const std::optional<std::string> number = portNumber(digits);
            if (!number)
                return {};
            port = *number;
        }
    }
    if (host.empty())
        return {};
    if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80"))
        port.clear();
    return scheme + "://" + lowered(std::string(host)) + (port.empty() ? "" : ":" + port);
}

} // namespace

std::string originOfAddress(const std::string& address) {
    const std::string text = cleaned(address);
    constexpr std::string_view blobScheme = "blob:";
    if (lowered(text.substr(0, blobScheme.size())) != blobScheme)
        return httpOrigin(text);
    // A blob: page has the origin of the address that follows the scheme right away.
    return httpOrigin(text.substr(blobScheme.size()));
}

} // namespace plugin::com
