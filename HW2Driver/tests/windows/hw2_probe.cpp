// Drives HW2Driver.dll through its import library as the desktop program and the plug-in do,
// and prints what it answered as "key=value" lines; hw2_wine_test.py checks them.
#include "HW2Driver/HW2Driver.h"

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Writes one line per list with commas only between values: 3 and 5 under key "k" give "k=3,5". A
// count of 0 gives "k=" and touches no element, so values may then be null.
template <typename T> void printList(const char* key, const T* values, int count) {
    std::printf("%s=", key);
    for (int i = 0; i < count; ++i) {
        std::printf(i ? ",%d" : "%d", static_cast<int>(values[i]));
    }
    std::printf("\n");
}

// 1 when the library handed out a fixed GlobalAlloc block of at least that many bytes.
int isGlobalBlock(const void* block, size_t bytes) {
    // For fixed memory the handle and the pointer are the same value, so GlobalHandle must return
    // the block itself. GlobalSize may report more than was asked for, hence the test for at least
    // that many bytes.
    return block && GlobalHandle(block) == block && GlobalSize(const_cast<void*>(block)) >= bytes ? 1 : 0;
}

// Reads one measurement by its guid and prints it under "measurement.<guid>.". The read result is
// printed first; any result but 1 ends there, so a failed read leaves just that one line and frees
// nothing.
void printMeasurement(const char* serial, const HW2_MeasurementInfo& info) {
    HW2_MeasurementData data{};
    const int read = HW2_getMeasurementDataEx(serial, static_cast<int>(info.guid), &data);
    std::printf("measurement.%u.read=%d\n", info.guid, read);
    if (read != 1) {
        return;
    }
    int beatCount = 0;
    const uint16_t* beats = hw2BeatIntervals(&data, &beatCount);
    const std::string prefix = "measurement." + std::to_string(info.guid) + ".";
    printList((prefix + "beats").c_str(), beats, beatCount);
    printList((prefix + "rrValues").c_str(), data.rrValues, data.rrCount);
    // Splits the x, y, z samples into one list per axis, since printList takes consecutive values.
    std::vector<int> axes[3];
    for (int i = 0; i < data.accCount; ++i) {
        axes[0].push_back(data.accSamples[i].x);
        axes[1].push_back(data.accSamples[i].y);
        axes[2].push_back(data.accSamples[i].z);
    }
    printList((prefix + "x").c_str(), axes[0].data(), data.accCount);
    printList((prefix + "y").c_str(), axes[1].data(), data.accCount);
    printList((prefix + "z").c_str(), axes[2].data(), data.accCount);
    // Prints 1 only if all three arrays pass; an array with a count of 0 still needs a non-null
    // block.
    std::printf("%sglobalBlocks=%d\n", prefix.c_str(),
                isGlobalBlock(data.rrValues, data.rrCount * sizeof *data.rrValues) &&
                    isGlobalBlock(data.timedValues, data.timedCount * sizeof *data.timedValues) &&
                    isGlobalBlock(data.accSamples, data.accCount * sizeof *data.accSamples));
    // Comes last because the lists and block checks above read through the pointers in data.
    std::printf("%sfreed=%d\n", prefix.c_str(), HW2_freeMeasurementData(&data));
}

} // namespace

int main() {
    HW2_interfaceInit(0);
    HW2_setLogLevel(4, 65536);
    const int count = HW2_getDeviceCount();
    std::printf("count=%d\n", count);
    char serials[HW2_MAX_DEVICES * HW2_SERIAL_ENTRY_BYTES] = {};
    std::printf("serialCount=%d\n", HW2_getDeviceSerialNumbers(serials));
    for (int i = 0; i < count; ++i) {
        const char* serial = serials + i * HW2_SERIAL_ENTRY_BYTES;
        std::printf("serial.%d=%s\n", i, serial);
        HW2_DeviceStatus status{};
        std::printf("status.%d=%d\n", i, HW2_getDeviceStatus(i, &status));
        // The precision stops the print after 12 characters, even where no terminator follows
        // them.
        std::printf("status.%d.serial=%.12s\n", i, status.deviceSerial);
        HW2_MeasurementInfo* infos = nullptr;
        const int listed = HW2_getMeasurementInfosEx(serial, &infos);
        std::printf("measurements.%d=%d\n", i, listed);
        std::printf("measurements.%d.globalBlock=%d\n", i, isGlobalBlock(infos, listed * sizeof *infos));
        for (int m = 0; m < listed; ++m) {
            printMeasurement(serial, infos[m]);
        }
        // Freed only after the loop, which passes references into this array to printMeasurement.
        HW2_freeMeasurementInfos(&infos);
    }
    // Refusals: a position past the last recorder and a serial nobody has.
    HW2_DeviceStatus status{};
    // Positions start at 0, so count itself is the first one past the end: with two recorders this
    // asks for position 2.
    std::printf("refused.statusByIndex=%d\n", HW2_getDeviceStatus(count, &status));
    std::printf("refused.statusBySerial=%d\n", HW2_getDeviceStatusEx("nosuchserial", &status));
    std::printf("refused.timeByIndex=%d\n", HW2_setDeviceTime(count, 0, 0));
    std::printf("refused.defaultsBySerial=%d\n", HW2_setDefaultSettingsEx("nosuchserial"));
    HW2_interfaceExit(0);
    return 0;
}
