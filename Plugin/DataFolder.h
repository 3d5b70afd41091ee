#pragma once

#include <string>
#include <vector>

// The plug-in's data folder: its log and its export files live in subfolders of
// "<base>/Havelmoor Files/Zeredira Plugin", on the first base that passes a write test.
namespace plugin {

#ifdef _WIN32
inline constexpr const char* kFolderSeparator = "\\";
// A ':' in a name would name a drive or a file's alternate stream.
inline constexpr bool kColonNamesDriveOrStream = true;
#else
inline constexpr const char* kFolderSeparator = "/";
inline constexpr bool kColonNamesDriveOrStream = false;
#endif

// Names the first base instead of the user's data home (tests point it at a temporary folder).
inline constexpr const char* kDataHomeVariable = "ZEREDIRA_PLUGIN_DATA_HOME";

// The bases to try, in order: the data home (the variable above, else $XDG_DATA_HOME when it is
// absolute, else ~/.local/share), then ~/.local/share of the user's home folder. On Windows: the
// variable's folder when it is set, else the root of drive C, then the user's profile folder's
// AppData\LocalLow.
std::vector<std::string> dataFolderBases();

// Tries one base: makes the folder with its missing parents and checks that a file can be
// written in it. On success stores the folder in `folder`; otherwise leaves `folder` alone.
bool prepareDataFolder(const std::string& base, const std::string& subfolder, std::string& folder);

// The folder of that subfolder on the first base that passes, or "" when none does.
std::string getDataFolder(const std::string& subfolder);

// One plain folder name that a page may choose: not empty, no separator, no control character,
// not "." or "..", at most 255 bytes. Anything else could lead out of the data folder.
bool isPlainFolderName(const std::string& name);

} // namespace plugin
