/*
 * Carries out the device operations: each checks its arguments, runs its command over the opened
 * recorder's connection and turns the outcome into the int the C interface gives. Raw blocks are
 * translated by the record functions, and results reach the caller's structures after the command
 * has succeeded. The Device is owned by the operation, so every return path closes the recorder.
 * Lists and series go out as hand-out blocks, which the two free functions at the end take back.
 */
#include "Operations.h"

#include "Commands.h"
#include "DriverLog.h"
#include "HandOutBlocks.h"

#include <cstring>

namespace hw2 {

namespace {

// A zero-filled copy that the caller releases through the driver's free functions.
template <typename T> T* handOut(const std::vector<T>& values) {
    // An empty list still gets room for one zeroed element, so a null result means that memory ran
    // out and never that there was nothing to hand out.
    T* block = static_cast<T*>(allocateHandOutBlock((values.empty() ? 1 : values.size()) * sizeof(T)));
    if (block && !values.empty()) {
        std::memcpy(block, values.data(), values.size() * sizeof(T));
    }
    return block;
}

// Dereferences the device, so callers must have checked it for null before they build their log
// line.
const char* serialOf(const Device& device) {
    return device->serial().c_str();
}

} // namespace

int getDeviceStatus(Device device, HW2_DeviceStatus* status) {
    if (!device || !status) {
        return 0;
    }
    driverLog().append("get status (%s)", serialOf(device));
    StatusBlock raw{};
    // `status` is written after this succeeds; a failed command leaves the caller's structure as
    // it was.
    if (!cmdGetStatus(device->connection(), raw)) {
        return 0;
    }
    readDeviceStatus(raw, *status);
    return 1;
}

int getMeasurementInfos(Device device, HW2_MeasurementInfo** infos) {
    if (!infos) {
        return 0;
    }
    // A recorder that did not open gives a null list; a failed list command leaves the pointer as
    // it was.
    if (!device) {
        *infos = nullptr;
        return 0;
    }
    driverLog().append("get measurements (%s)", serialOf(device));
    const auto list = cmdListMeasurements(device->connection());
    if (!list) {
        return 0;
    }
    *infos = handOut(*list);
    // An empty recorder gives 0 with a non-null block, while failed memory gives 0 with a null
    // one.
    return *infos ? static_cast<int>(list->size()) : 0;
}

int getMeasurementData(Device device, int measurementId, HW2_MeasurementData* data) {
    if (!data) {
        return 0;
    }
    // A recorder that did not open clears `*data`; the later failures leave it as it was.
    if (!device) {
        *data = HW2_MeasurementData{};
        return 0;
    }
    // The list comes first because the download needs the measurement's whole entry, not just its
    // guid.
    const auto list = cmdListMeasurements(device->connection());
    driverLog().append("get measurement dev=%s guid=%d", serialOf(device), measurementId);
    if (!list) {
        return 0;
    }
    const HW2_MeasurementInfo* info = nullptr;
    for (const auto& entry : *list) {
        // The cast keeps the bits, so guids above the int range can be asked for: -1 finds guid
        // 4294967295.
        if (entry.guid == static_cast<uint32_t>(measurementId)) {
            info = &entry;
            break;
        }
    }
    DecodedMeasurement decoded;
    // An unknown guid stops here before any download. After a failed download, `decoded` frees
    // whatever series it had built.
    if (!info || cmdDownloadMeasurement(device->connection(), *info, decoded) != kDownloaded) {
        return 0;
    }
    // Braced initialisers run left to right, so the three sizes are read before release() empties
    // the series. Moving a release ahead of its size would give a count of 0. The counts go rr,
    // acc, timed, but the pointers rr, timed, acc.
    HW2_MeasurementData result{static_cast<int32_t>(decoded.rr.size()),
                               static_cast<int32_t>(decoded.acc.size()),
                               static_cast<int32_t>(decoded.timed.size()),
                               decoded.rr.release(),
                               decoded.timed.release(),
                               decoded.acc.release()};
    // An empty series still releases a block with one zeroed value, so a null pointer here means
    // that memory ran out. The blocks that did arrive are freed, and `*data` has not been touched
    // yet.
    if (!result.rrValues || !result.timedValues || !result.accSamples) {
        freeMeasurementData(&result);
        return 0;
    }
    *data = result;
    return 1;
}

int getDeviceSettings(Device device, HW2_DeviceSettings* settings) {
    if (!device || !settings) {
        return 0;
    }
    driverLog().append("get settings (%s)", serialOf(device));
    SettingsBlock raw{};
    if (!cmdGetSettings(device->connection(), raw)) {
        return 0;
    }
    readDeviceSettings(raw, *settings);
    return 1;
}

int setDeviceSettings(Device device, const HW2_DeviceSettings* settings) {
    if (!device || !settings) {
        return 0;
    }
    driverLog().append("set settings (%s)", serialOf(device));
    SettingsBlock raw{};
    // Reads the current block first so that the bytes without a field in HW2_DeviceSettings go
    // back unchanged; starting from the zeroed `raw` would wipe them.
    if (!cmdGetSettings(device->connection(), raw)) {
        return 0;
    }
    overlayDeviceSettings(*settings, raw);
    return cmdSetSettings(device->connection(), raw) ? 1 : 0;
}

// Unpacks seven clock bytes from the two ints, lowest byte first: four from timeLow and three from
// timeHigh, whose top byte is ignored. A timeLow of 0x04030201 gives 1, 2, 3, 4 as the first four
// fields.
int setDeviceTime(Device device, int timeLow, int timeHigh) {
    if (!device) {
        return -1;
    }
    driverLog().append("set time (%s)", serialOf(device));
    const auto low = static_cast<uint32_t>(timeLow);
    const auto high = static_cast<uint32_t>(timeHigh);
    const HW2_DeviceTime time{static_cast<uint8_t>(low),       static_cast<uint8_t>(low >> 8),
                              static_cast<uint8_t>(low >> 16), static_cast<uint8_t>(low >> 24),
                              static_cast<uint8_t>(high),      static_cast<uint8_t>(high >> 8),
                              static_cast<uint8_t>(high >> 16)};
    return cmdSetTime(device->connection(), time) ? 1 : 0;
}

// -1 means no recorder, 0 a failed command.
int setDefaultSettings(Device device) {
    if (!device) {
        return -1;
    }
    return cmdDefaultSettings(device->connection()) ? 1 : 0;
}

int deleteAllMeasurements(Device device) {
    if (!device) {
        return 0;
    }
    driverLog().append("delete all measurements (%s)", serialOf(device));
    return cmdDeleteAll(device->connection()) ? 1 : 0;
}

int deleteMeasurement(Device device, int measurementId) {
    if (!device) {
        return 0;
    }
    driverLog().append("delete measurement (%s) guid=%d", serialOf(device), measurementId);
    return cmdDeleteMeasurement(device->connection(), static_cast<uint32_t>(measurementId)) ? 1 : 0;
}

// Just the low byte of `mode` is sent: 257 arrives as 1.
int rebootDevice(Device device, int mode) {
    if (!device) {
        return 0;
    }
    return cmdReboot(device->connection(), static_cast<uint8_t>(mode)) ? 1 : 0;
}

int formatDevice(Device device) {
    if (!device) {
        return 0;
    }
    driverLog().append("format device (%s)", serialOf(device));
    return cmdFormat(device->connection()) ? 1 : 0;
}

int getDeviceCount() {
    return static_cast<int>(enumerateDevices().size());
}

// Writes fixed slots of kSerialBytes, so recorder 2 starts at 2 * kSerialBytes. Clearing a slot
// first pads a shorter serial with zeros. The count is returned with or without a buffer.
int getDeviceSerialNumbers(char* serials) {
    const auto devices = enumerateDevices();
    if (serials) {
        for (size_t i = 0; i < devices.size(); ++i) {
            char* entry = serials + i * kSerialBytes;
            std::memset(entry, 0, kSerialBytes);
            std::memcpy(entry, devices[i].serial.data(), devices[i].serial.size());
        }
    }
    return static_cast<int>(devices.size());
}

// Gives 0 when there is nothing to free. The caller's pointer is not reset, so it must not be
// passed in again.
int freeMeasurementInfos(HW2_MeasurementInfo** infos) {
    if (!infos || !*infos) {
        return 0;
    }
    freeHandOutBlock(*infos);
    return 1;
}

// Null counts as success here, unlike in freeMeasurementInfos. Single null series are fine too,
// which getMeasurementData relies on when memory runs out halfway.
int freeMeasurementData(HW2_MeasurementData* data) {
    if (!data) {
        return 1;
    }
    freeHandOutBlock(data->rrValues);
    freeHandOutBlock(data->timedValues);
    freeHandOutBlock(data->accSamples);
    return 1;
}

} // namespace hw2
