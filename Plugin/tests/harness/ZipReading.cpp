/*
 * Reads archives and plain files into memory so that tests can compare their bytes. A zip is
 * returned whole or not at all: one entry that fails to read discards those already gathered.
 */
#include "Plugin/tests/harness/ZipReading.h"

#include <fstream>
#include <minizip/unzip.h>
#include <sstream>

namespace pluginharness {

std::optional<std::map<std::string, std::string>> readZip(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return std::nullopt;
    std::map<std::string, std::string> entries;
    bool ok = true;
    for (int at = unzGoToFirstFile(zip); ok && at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(zip) == UNZ_OK;
        std::string content;
        char buffer[16384];
        for (int got = 0; ok && (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) != 0;) {
            // A negative count is a read error and ends the loop, while zero is the normal end of
            // the entry.
            ok = got > 0;
            if (ok)
                content.append(buffer, static_cast<std::size_t>(got));
        }
        // The close comes first in the condition so that it runs even after a failed read. It also
        // reports a checksum mismatch.
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
        entries[name] = content;
    }
    unzClose(zip);
    if (!ok)
        return std::nullopt;
    return entries;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace pluginharness
