/*
 * Finds a writable folder by trying the bases in order and creating a small test file in each, and
 * checks folder names byte by byte.
 */
#include "Plugin/DataFolder.h"

#include <algorithm>
#include <fstream>

namespace plugin {

bool prepareDataFolder(const std::filesystem::path& base, const std::string& subfolder,
                       std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path path = base / "Havelmoor Files" / "Zeredira Plugin" / pathFromText(subfolder);
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path, error))
        return false;
    const fs::path testFile = path / "test.tmp";
    bool writable = false;
    {
        // The inner scope closes the stream before the file is removed; Windows would refuse to
        // delete it while open.
        std::ofstream test(testFile, std::ios::binary | std::ios::trunc);
        writable = test.is_open();
    }
    if (writable) {
        folder = path;
        fs::remove(testFile, error);
    }
    return writable;
}

std::filesystem::path getDataFolder(const std::string& subfolder) {
    std::filesystem::path folder;
    for (const std::filesystem::path& base : dataFolderBases()) {
        if (prepareDataFolder(base, subfolder, folder))
            break;
    }
    return folder;
}

bool isPlainFolderName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Bytes of UTF-8 letters are negative where char is signed; without the cast they would
        // count as below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || (kColonNamesDriveOrStream && c == ':') || byte < 0x20 || byte == 0x7F;
    });
}

} // namespace plugin
