// With no recorder and the real USB backend, the count is 0 and every operation fails
// cleanly with the values the callers expect for a recorder that cannot be opened.
#include "DriverLibrary.h"

#include <cstdlib>
#include <vector>

TEST(NoRecorder, CountIsZeroAndEveryOperationFailsCleanly) {
    // The variable would lead the driver to a simulator, so it is removed before the library is
    // loaded.
    unsetenv("HW2_SIMULATOR_SOCKET");
    DriverLibrary driver;
    ASSERT_NE(driver.handle, nullptr);

    EXPECT_EQ(driver.HW2_getDeviceCount(), 0);
    // The 'x' shows whether a call that finds no recorder leaves the caller's buffer alone.
    char serials[HW2_SERIAL_ENTRY_BYTES] = {'x'};
    EXPECT_EQ(driver.HW2_getDeviceSerialNumbers(serials), 0);
    EXPECT_EQ(serials[0], 'x');
    EXPECT_EQ(driver.HW2_getDeviceSerialNumbers(nullptr), 0);

    HW2_DeviceStatus status{};
    HW2_DeviceSettings settings{};
    // With a count of 0 even index 0 is out of range; -1 checks that a negative index is refused
    // the same way instead of being used to look up a recorder.
    for (int index : {0, 1, -1}) {
        EXPECT_EQ(driver.HW2_getDeviceStatus(index, &status), 0);
        EXPECT_EQ(driver.HW2_getDeviceSettings(index, &settings), 0);
        EXPECT_EQ(driver.HW2_setDeviceSettings(index, &settings), 0);
        EXPECT_EQ(driver.HW2_setDeviceTime(index, 0, 0), -1);
        EXPECT_EQ(driver.HW2_setDefaultSettings(index), -1);
        EXPECT_EQ(driver.HW2_deleteAllMeasurements(index), 0);
        EXPECT_EQ(driver.HW2_deleteMeasurement(index, 1), 0);
        EXPECT_EQ(driver.HW2_rebootDevice(index, 0), 0);
        EXPECT_EQ(driver.HW2_formatDevice(index), 0);
    }
    // Selection by serial gives the same failure values as selection by index, for a null pointer
    // too.
    for (const char* serial : {"hw1234abcdef", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(driver.HW2_getDeviceStatusEx(serial, &status), 0);
        EXPECT_EQ(driver.HW2_getDeviceSettingsEx(serial, &settings), 0);
        EXPECT_EQ(driver.HW2_setDeviceSettingsEx(serial, &settings), 0);
        EXPECT_EQ(driver.HW2_setDeviceTimeEx(serial, 0, 0), -1);
        EXPECT_EQ(driver.HW2_setDefaultSettingsEx(serial), -1);
        EXPECT_EQ(driver.HW2_deleteAllMeasurementsEx(serial), 0);
        EXPECT_EQ(driver.HW2_deleteMeasurementEx(serial, 1), 0);
        EXPECT_EQ(driver.HW2_rebootDeviceEx(serial, 0), 0);
        EXPECT_EQ(driver.HW2_formatDeviceEx(serial), 0);
    }

    // The list: 0 and a null pointer, which the free function answers with 0.
    HW2_MeasurementInfo* infos = reinterpret_cast<HW2_MeasurementInfo*>(&status);
    // infos points at status beforehand, so the null pointer seen afterwards must have been
    // written by the failing call. A caller that frees the list without looking at the result
    // depends on this, since the old address is no heap block.
    EXPECT_EQ(driver.HW2_getMeasurementInfos(0, &infos), 0);
    EXPECT_EQ(infos, nullptr);
    EXPECT_EQ(driver.HW2_freeMeasurementInfos(&infos), 0);
    EXPECT_EQ(driver.HW2_freeMeasurementInfos(nullptr), 0);
    infos = reinterpret_cast<HW2_MeasurementInfo*>(&status);
    EXPECT_EQ(driver.HW2_getMeasurementInfosEx("hw1234abcdef", &infos), 0);
    EXPECT_EQ(infos, nullptr);
    EXPECT_EQ(driver.HW2_getMeasurementInfos(0, nullptr), 0);

    // Measurement data: 0 and a zeroed record, which the free function takes.
    std::vector<uint16_t> stale(4);
    // The record starts with counts that add up to 6 and with pointers into a vector's storage.
    // The failing call must clear them without freeing them: the vector owns that memory, and
    // pointers left in place would reach the free call below.
    HW2_MeasurementData data{1, 2, 3, stale.data(), stale.data(), nullptr};
    EXPECT_EQ(driver.HW2_getMeasurementData(0, 5, &data), 0);
    EXPECT_EQ(data.rrCount + data.accCount + data.timedCount, 0);
    EXPECT_EQ(data.rrValues, nullptr);
    EXPECT_EQ(data.timedValues, nullptr);
    // Freeing a record gives 1 even when it holds nothing or the pointer is null, whereas freeing
    // a list gives 0 in those cases.
    EXPECT_EQ(driver.HW2_freeMeasurementData(&data), 1);
    EXPECT_EQ(driver.HW2_getMeasurementDataEx("hw1234abcdef", 5, nullptr), 0);
    EXPECT_EQ(driver.HW2_freeMeasurementData(nullptr), 1);

    // Without a log, logs read as empty.
    char log[64];
    EXPECT_EQ(driver.HW2_getDriverLogs(log), 0);
    EXPECT_EQ(driver.HW2_interfaceExit(0), 0);
}
