#include "Plugin/DataFolder.h"
#include "Plugin/windows/Registrar.h"

#include <shlobj.h>
#include <windows.h>

namespace plugin {
namespace {

std::filesystem::path profileFolder() {
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

} // namespace

std::vector<std::filesystem::path> dataFolderBases() {
    // The root folder of drive C; "C:" alone would name the current folder of that drive.
    std::vector<std::filesystem::path> bases{L"C:\\"};
    const std::filesystem::path profile = profileFolder();
    if (!profile.empty())
        bases.push_back(profile / L"AppData" / L"LocalLow");
    return bases;
}

std::filesystem::path pathFromText(const std::string& text) {
    return registration::wideFromUtf8(text);
}

std::string textFromPath(const std::filesystem::path& path) {
    return registration::utf8FromWide(path.native());
}

} // namespace plugin
