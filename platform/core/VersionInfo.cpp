/*
 * Looks up a fixed table by exact, case-sensitive key; an unknown key falls through to an empty
 * string.
 */
#include "platform/core/VersionInfo.h"

#include <array>
#include <utility>

#ifndef ZEREDIRA_VERSION
#error "ZEREDIRA_VERSION is set by the build"
#endif

namespace versioninfo {

QString value(const QString& key) {
    // Both version entries come from the build's macro, which must expand to a string literal; a
    // ninth pair needs the array size raised too.
    static const std::array<std::pair<const char*, const char*>, 8> block{{
        {"CompanyName", "Havelmoor Technologies"},
        {"FileDescription", "Havelmoor Zeredira"},
        {"FileVersion", ZEREDIRA_VERSION},
        {"InternalName", "uploader"},
        {"LegalCopyright", "Havelmoor Technologies"},
        {"OriginalFilename", "uploader"},
        {"ProductName", "Havelmoor Zeredira"},
        {"ProductVersion", ZEREDIRA_VERSION},
    }};
    for (const auto& [name, text] : block) {
        if (key == QLatin1String(name))
            return QString::fromUtf8(text);
    }
    return {};
}

} // namespace versioninfo
