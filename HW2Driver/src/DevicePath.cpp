/*
 * Builds and takes apart the path text that identifies a recorder. makeDevicePath joins ids and
 * serial with '#' marks, isRecorderPath looks for the ids, and serialFromPath cuts the serial out
 * again. They must agree on the marks, lower case and four-digit hex, since the searches are
 * case-sensitive.
 */
#include "DevicePath.h"

#include <cctype>
#include <cstdio>

namespace hw2 {

namespace {

std::string hex4(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

} // namespace

std::string makeDevicePath(uint16_t vendorId, uint16_t productId, std::string_view instanceId) {
    std::string path = "\\\\?\\usb#vid_" + hex4(vendorId) + "&pid_" + hex4(productId) + "#";
    for (char c : instanceId) {
        path += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    path += "#{6a0f4c2e-87b1-4d5e-9c3a-2f4d00040001}";
    return path;
}

bool isRecorderPath(std::string_view path) {
    return path.find("vid_" + hex4(kRecorderVendorId)) != std::string_view::npos &&
           path.find("&pid_" + hex4(kRecorderProductId)) != std::string_view::npos;
}

std::string serialFromPath(std::string_view path) {
    size_t first = path.find('#');
    if (first == std::string_view::npos) {
        return {};
    }
    size_t second = path.find('#', first + 1);
    if (second == std::string_view::npos) {
        return {};
    }
    std::string_view rest = path.substr(second + 1);
    rest = rest.substr(0, rest.find('#'));
    return std::string(rest.substr(0, 12));
}

} // namespace hw2
