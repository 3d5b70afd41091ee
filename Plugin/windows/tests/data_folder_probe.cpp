// Writes a plug-in log entry and the copies of one measurement with samples into the export
// subfolder named by its argument (UTF-8 hex, so no code page touches it on the way in), the way
// the plug-in does, and prints "<key>=<value>" lines: the code page and the folders as the page
// would see them (UTF-8).
#include "Plugin/DataFolder.h"
#include "Plugin/ExportFiles.h"
#include "Plugin/PluginLog.h"
#include "Plugin/RrDataRetrieval.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

plugin::RrDataRecord measurementWithSamples() {
    plugin::RrDataRecord record;
    record.startTime = 1394010422000; // 2014-03-05 09:07:02 UTC
    *record.rr = {1000, 980, 1010};
    record.duration = 2990;
    record.accSampling = 0.02;
    record.accGScale = 2;
    record.acc8->assign(3, {1, -5, 127});
    return record;
}

} // namespace

// usage: data_folder_probe <export subfolder as hex of its UTF-8 bytes>
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_folder_probe <export subfolder as UTF-8 hex>\n");
        return 2;
    }
    std::printf("codePage=%u\n", GetACP());
    plugin::writeLogEntry("Plugin instance start");
    std::printf("logFolder=%s\n", plugin::textFromPath(plugin::getDataFolder(plugin::kLogSubfolder)).c_str());
    const std::filesystem::path folder = plugin::exportFolderFor(fromHex(argv[1]));
    std::printf("exportFolder=%s\n", plugin::textFromPath(folder).c_str());
    std::printf("exported=%s\n",
                !folder.empty() && plugin::exportMeasurement(measurementWithSamples(), folder) ? "true"
                                                                                               : "false");
    return 0;
}
