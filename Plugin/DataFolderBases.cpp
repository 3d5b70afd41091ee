/*
 * Builds the ordered list of base folders from the environment, falling back to the user database
 * for the home folder, and converts paths to and from text unchanged.
 */
#include "Plugin/DataFolder.h"

#include <algorithm>
#include <cstdlib>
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
    // Reached when HOME is unset or empty. The entry's strings live in this buffer, so pw_dir is
    // copied into home before returning.
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

} // namespace

std::vector<std::filesystem::path> dataFolderBases() {
    const std::string home = homeFolder();
    const std::string profileData = home.empty() ? "" : home + "/.local/share";
    std::string dataHome = environment(kDataHomeVariable);
    if (dataHome.empty()) {
        dataHome = environment("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME such as "data" is passed over, as it would depend on the
        // working directory.
        if (dataHome.empty() || dataHome.front() != '/')
            dataHome = profileData;
    }
    std::vector<std::filesystem::path> bases;
    for (const std::string& base : {dataHome, profileData}) {
        // Without a home folder profileData is empty and skipped; equal bases are listed once.
        if (!base.empty() && std::find(bases.begin(), bases.end(), base) == bases.end())
            bases.push_back(base);
    }
    return bases;
}

std::filesystem::path pathFromText(const std::string& text) {
    return text;
}

std::string textFromPath(const std::filesystem::path& path) {
    return path.string();
}

} // namespace plugin
