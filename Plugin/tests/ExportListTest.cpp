// The library's dynamic symbol table: only the kit's entry points, and of the driver only the
// functions by serial number, init, exit, log level and log retrieval, the two free functions,
// count and serial numbers.
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> symbols(const std::string& options) {
    const std::string command = "nm -D " + options + " " + std::string(PLUGIN_LIBRARY_PATH);
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // "[address] type name": the name is the last word.
        std::istringstream words(line);
        std::string word;
        std::string name;
        while (words >> word)
            name = word;
        if (!name.empty())
            names.insert(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

} // namespace

TEST(PluginExportList, OnlyTheEntryPoints) {
    EXPECT_EQ(symbols("--defined-only"), (std::set<std::string>{"PluginKit_Initialize", "PluginKit_Shutdown",
                                                                "PluginKit_GetEntryPoints"}));
}

TEST(PluginExportList, DriverFunctionsItImports) {
    std::set<std::string> driver;
    for (const std::string& name : symbols("--undefined-only")) {
        if (name.rfind("HW2_", 0) == 0)
            driver.insert(name);
    }
    EXPECT_EQ(driver,
              (std::set<std::string>{
                  "HW2_interfaceInit", "HW2_interfaceExit", "HW2_setLogLevel", "HW2_getDriverLogs",
                  "HW2_getDeviceCount", "HW2_getDeviceSerialNumbers", "HW2_getDeviceStatusEx",
                  "HW2_getDeviceSettingsEx", "HW2_setDeviceSettingsEx", "HW2_setDeviceTimeEx",
                  "HW2_setDefaultSettingsEx", "HW2_deleteAllMeasurementsEx", "HW2_getMeasurementInfosEx",
                  "HW2_freeMeasurementInfos", "HW2_getMeasurementDataEx", "HW2_freeMeasurementData"}));
}
