// The library's dynamic symbol table holds exactly the 30 exports.
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

TEST(ExportList, ExactlyTheThirtyDriverFunctions) {
    // -D reads the dynamic table and --defined-only drops the names the library merely imports, so
    // the set holds what it offers itself.
    const std::string command = "nm -D --defined-only " + std::string(HW2DRIVER_LIBRARY_PATH);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400];
        // The address is skipped and not counted, so 2 means that both type and name were read.
        // The type is not compared: a defined symbol of another kind counts as an export too. The
        // limit of 399 leaves room for the terminating zero.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) {
            exported.insert(name);
        }
    }
    // A failing nm is reported here, before its missing output could look like missing exports.
    ASSERT_EQ(pclose(pipe), 0);

    const std::set<std::string> expected = {
        "HW2_interfaceInit",         "HW2_interfaceExit",
        "HW2_getDeviceCount",        "HW2_getDeviceSerialNumbers",
        "HW2_getDeviceStatus",       "HW2_getDeviceStatusEx",
        "HW2_getMeasurementInfos",   "HW2_getMeasurementInfosEx",
        "HW2_freeMeasurementInfos",  "HW2_getMeasurementData",
        "HW2_getMeasurementDataEx",  "HW2_freeMeasurementData",
        "HW2_getDeviceSettings",     "HW2_getDeviceSettingsEx",
        "HW2_setDeviceSettings",     "HW2_setDeviceSettingsEx",
        "HW2_setDeviceTime",         "HW2_setDeviceTimeEx",
        "HW2_setDefaultSettings",    "HW2_setDefaultSettingsEx",
        "HW2_deleteAllMeasurements", "HW2_deleteAllMeasurementsEx",
        "HW2_deleteMeasurement",     "HW2_deleteMeasurementEx",
        "HW2_rebootDevice",          "HW2_rebootDeviceEx",
        "HW2_formatDevice",          "HW2_formatDeviceEx",
        "HW2_setLogLevel",           "HW2_getDriverLogs",
    };
    // A set drops duplicates, so a name entered twice above gives 29 here.
    EXPECT_EQ(expected.size(), 30u);
    EXPECT_EQ(exported, expected);
}
