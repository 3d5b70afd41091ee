#include "Plugin/DataFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace plugin {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

} // namespace

std::vector<std::string> dataFolderBases() {
    const std::string home = homeFolder();
    const std::string profileData = home.empty() ? "" : home + "/.local/share";
    std::string dataHome = environment(kDataHomeVariable);
    if (dataHome.empty()) {
        dataHome = environment("XDG_DATA_HOME");
        if (dataHome.empty() || dataHome.front() != '/')
            dataHome = profileData;
    }
    std::vector<std::string> bases;
    for (const std::string& base : {dataHome, profileData}) {
        if (!base.empty() && std::find(bases.begin(), bases.end(), base) == bases.end())
            bases.push_back(base);
    }
    return bases;
}

bool prepareDataFolder(const std::string& base, const std::string& subfolder, std::string& folder) {
    namespace fs = std::filesystem;
    const std::string path = base + "/Havelmoor Files/Zeredira Plugin/" + subfolder;
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path, error))
        return false;
    const std::string testFile = path + "/test.tmp";
    bool writable = false;
    {
        std::ofstream test(testFile, std::ios::binary | std::ios::trunc);
        writable = test.is_open();
    }
    if (writable) {
        folder = path;
        fs::remove(testFile, error);
    }
    return writable;
}

std::string getDataFolder(const std::string& subfolder) {
    std::string folder;
    for (const std::string& base : dataFolderBases()) {
        if (prepareDataFolder(base, subfolder, folder))
            break;
    }
    return folder;
}

bool isPlainFolderName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

} // namespace plugin
