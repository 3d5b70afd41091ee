#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The plug-in's data folder: its log and its export files live in subfolders of
// "<base>/Havelmoor Files/Zeredira Plugin", on the first base that passes a write test.
// Paths stay std::filesystem::path from the system's answer to the file call, so on Windows
// they are UTF-16 all the way and no code page narrows a user's folder name.
namespace plugin {

#ifdef _WIN32
// A ':' in a name would name a drive or a file's alternate stream.
inline constexpr bool kColonNamesDriveOrStream = true;
#else
inline constexpr bool kColonNamesDriveOrStream = false;
#endif

// Names the first base instead of the user's data home on Linux (tests point it at a temporary
// folder).
inline constexpr const char* kDataHomeVariable = "ZEREDIRA_PLUGIN_DATA_HOME";

// The bases to try, in order: the data home (the variable above, else $XDG_DATA_HOME when it is
// absolute, else ~/.local/share), then ~/.local/share of the user's home folder. On Windows: the
// root of drive C, then the user's profile folder's AppData\LocalLow.
std::vector<std::filesystem::path> dataFolderBases();

// Tries one base: makes the folder with its missing parents and checks that a file can be
// written in it. On success stores the folder in `folder`; otherwise leaves `folder` alone.
bool prepareDataFolder(const std::filesystem::path& base, const std::string& subfolder,
                       std::filesystem::path& folder);

// The folder of that subfolder on the first base that passes, or an empty path when none does.
// The subfolder is a text of the kit (UTF-8).
std::filesystem::path getDataFolder(const std::string& subfolder);

// One plain folder name that a page may choose: not empty, no separator, no control character,
// not "." or "..", at most 255 bytes. Anything else could lead out of the data folder.
bool isPlainFolderName(const std::string& name);

// Between paths and the kit's texts (UTF-8; on Linux the path's own bytes). On Windows a path
// never comes from a narrow text any other way: the standard library would widen it byte by byte.
std::filesystem::path pathFromText(const std::string& text);
std::string textFromPath(const std::filesystem::path& path);

} // namespace plugin
