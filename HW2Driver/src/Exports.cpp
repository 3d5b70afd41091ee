// The library's C interface: thin calls into the operations, none of which lets an exception
// out to its caller.
#include "DriverLog.h"
#include "ExportGuard.h"
#include "HW2Driver/HW2Driver.h"
#include "Operations.h"

using hw2::guardExport;
using hw2::openDeviceByIndex;
using hw2::openDeviceBySerial;

extern "C" {

// Takes no guard because nothing here can throw; the argument is ignored, no state is set up, and
// the result is 1 on every call.
int HW2_interfaceInit(int) {
    return 1;
}

// Closes the driver log. Success and a caught exception both give 0, so the result tells the
// caller nothing about which of the two happened.
int HW2_interfaceExit(int) {
    // `__func__` is taken outside the lambda, where it still names the export; inside, it would
    // name the lambda's call operator and the log line would lose the export's name.
    return guardExport(__func__, 0, [] {
        hw2::driverLog().close();
        return 0;
    });
}

// 0 also stands for an enumeration that threw, so the caller can't tell that from no recorder; the
// reason is then in the log.
int HW2_getDeviceCount(void) {
    return guardExport(__func__, 0, [&] { return hw2::getDeviceCount(); });
}

// A null `serials` is accepted and gives just the count, which lets a caller size its buffer
// first: kSerialBytes for each recorder.
int HW2_getDeviceSerialNumbers(char* serials) {
    return guardExport(__func__, 0, [&] { return hw2::getDeviceSerialNumbers(serials); });
}

// The recorder is opened inside the lambda, so an exception while opening is caught as well. One
// that can't be opened arrives as null, and the operation answers 0 without touching `status`.
int HW2_getDeviceStatus(int index, HW2_DeviceStatus* status) {
    return guardExport(__func__, 0, [&] { return hw2::getDeviceStatus(openDeviceByIndex(index), status); });
}

// The Ex exports differ from their namesakes just in how the recorder is found, by serial instead
// of index; operation and results are the same.
int HW2_getDeviceStatusEx(const char* serial, HW2_DeviceStatus* status) {
    return guardExport(__func__, 0, [&] { return hw2::getDeviceStatus(openDeviceBySerial(serial), status); });
}

// 0 can mean an empty list as well as a failure. An empty list still sets `*infos` to a block that
// has to be freed, so the caller should set the pointer to null beforehand and check it
// afterwards.
int HW2_getMeasurementInfos(int index, HW2_MeasurementInfo** infos) {
    return guardExport(__func__, 0,
                       [&] { return hw2::getMeasurementInfos(openDeviceByIndex(index), infos); });
}

int HW2_getMeasurementInfosEx(const char* serial, HW2_MeasurementInfo** infos) {
    return guardExport(__func__, 0,
                       [&] { return hw2::getMeasurementInfos(openDeviceBySerial(serial), infos); });
}

// Runs without guardExport: the path below is two null checks and a heap release, none of which
// throws.
int HW2_freeMeasurementInfos(HW2_MeasurementInfo** infos) {
    return hw2::freeMeasurementInfos(infos);
}

// On 1 the three series in `data` belong to the caller, who returns them through
// HW2_freeMeasurementData.
int HW2_getMeasurementData(int index, int measurementId, HW2_MeasurementData* data) {
    return guardExport(
        __func__, 0, [&] { return hw2::getMeasurementData(openDeviceByIndex(index), measurementId, data); });
}

int HW2_getMeasurementDataEx(const char* serial, int measurementId, HW2_MeasurementData* data) {
    return guardExport(__func__, 0, [&] {
        return hw2::getMeasurementData(openDeviceBySerial(serial), measurementId, data);
    });
}

int HW2_freeMeasurementData(HW2_MeasurementData* data) {
    return hw2::freeMeasurementData(data);
}

int HW2_getDeviceSettings(int index, HW2_DeviceSettings* settings) {
    return guardExport(__func__, 0,
                       [&] { return hw2::getDeviceSettings(openDeviceByIndex(index), settings); });
}

int HW2_getDeviceSettingsEx(const char* serial, HW2_DeviceSettings* settings) {
    return guardExport(__func__, 0,
                       [&] { return hw2::getDeviceSettings(openDeviceBySerial(serial), settings); });
}

// The operation reads the recorder's current settings before it writes, so a failed read also
// gives 0 and nothing is sent.
int HW2_setDeviceSettings(int index, const HW2_DeviceSettings* settings) {
    return guardExport(__func__, 0,
                       [&] { return hw2::setDeviceSettings(openDeviceByIndex(index), settings); });
}

int HW2_setDeviceSettingsEx(const char* serial, const HW2_DeviceSettings* settings) {
    return guardExport(__func__, 0,
                       [&] { return hw2::setDeviceSettings(openDeviceBySerial(serial), settings); });
}

// Three results: 1 when the time was set, 0 when the command failed, -1 when the recorder could
// not be opened or an exception came up.
int HW2_setDeviceTime(int index, int timeLow, int timeHigh) {
    return guardExport(__func__, -1,
                       [&] { return hw2::setDeviceTime(openDeviceByIndex(index), timeLow, timeHigh); });
}

int HW2_setDeviceTimeEx(const char* serial, int timeLow, int timeHigh) {
    return guardExport(__func__, -1,
                       [&] { return hw2::setDeviceTime(openDeviceBySerial(serial), timeLow, timeHigh); });
}

// Uses the same 1, 0 and -1 as HW2_setDeviceTime, so a test for non-zero would take -1 for
// success.
int HW2_setDefaultSettings(int index) {
    return guardExport(__func__, -1, [&] { return hw2::setDefaultSettings(openDeviceByIndex(index)); });
}

int HW2_setDefaultSettingsEx(const char* serial) {
    return guardExport(__func__, -1, [&] { return hw2::setDefaultSettings(openDeviceBySerial(serial)); });
}

int HW2_deleteAllMeasurements(int index) {
    return guardExport(__func__, 0, [&] { return hw2::deleteAllMeasurements(openDeviceByIndex(index)); });
}

int HW2_deleteAllMeasurementsEx(const char* serial) {
    return guardExport(__func__, 0, [&] { return hw2::deleteAllMeasurements(openDeviceBySerial(serial)); });
}

// `measurementId` is the guid from the measurement list, passed as a signed int with the same 32
// bits.
int HW2_deleteMeasurement(int index, int measurementId) {
    return guardExport(__func__, 0,
                       [&] { return hw2::deleteMeasurement(openDeviceByIndex(index), measurementId); });
}

int HW2_deleteMeasurementEx(const char* serial, int measurementId) {
    return guardExport(__func__, 0,
                       [&] { return hw2::deleteMeasurement(openDeviceBySerial(serial), measurementId); });
}

int HW2_rebootDevice(int index, int mode) {
    return guardExport(__func__, 0, [&] { return hw2::rebootDevice(openDeviceByIndex(index), mode); });
}

int HW2_rebootDeviceEx(const char* serial, int mode) {
    return guardExport(__func__, 0, [&] { return hw2::rebootDevice(openDeviceBySerial(serial), mode); });
}

int HW2_formatDevice(int index) {
    return guardExport(__func__, 0, [&] { return hw2::formatDevice(openDeviceByIndex(index)); });
}

int HW2_formatDeviceEx(const char* serial) {
    return guardExport(__func__, 0, [&] { return hw2::formatDevice(openDeviceBySerial(serial)); });
}

// The cast fixes the template's Result as char*; a bare nullptr would make it std::nullptr_t, to
// which the lambda's char* can't convert.
char* HW2_setLogLevel(int level, int bufferBytes) {
    return guardExport(__func__, static_cast<char*>(nullptr),
                       [&] { return hw2::driverLog().setLevel(level, bufferBytes); });
}

int HW2_getDriverLogs(char* dest) {
    return guardExport(__func__, 0, [&] { return hw2::driverLog().collect(dest); });
}

} // extern "C"
