#include "Plugin/DataFolder.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

namespace plugin {

namespace {

// The profile folder in the narrow form the file functions take: the system's ANSI code page,
// which they widen back.
std::string profileFolder() {
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, path, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

} // namespace

std::vector<std::string> dataFolderBases() {
    const char* override = std::getenv(kDataHomeVariable);
    if (override && *override) {
        return {override};
    }
    std::vector<std::string> bases{"C:"};
    const std::string profile = profileFolder();
    if (!profile.empty()) {
        bases.push_back(profile + "\\AppData\\LocalLow");
    }
    return bases;
}

} // namespace plugin
