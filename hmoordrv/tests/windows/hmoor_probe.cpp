// Drives hmoordrv.dll through its import library as the desktop program does and prints what
// it answered as "key=value" lines; hmoor_wine_test.py checks them.
#include "hmoordrv/hmoordrv.h"

#include <cstdio>
#include <vector>

int main() {
    // Starts at -1 so that a count the call left alone does not look like zero devices found.
    int count = -1;
    std::printf("discovery=%d\n", getDeviceCount(&count));
    std::printf("count=%d\n", count);
    DeviceSettingsBlock settings{};
    std::printf("settings=%d\n", getDeviceSettings(&settings));
    std::printf("settings.userName=%s\n", settings.userName);
    // The precision stops printing after 12 characters, even if no terminator comes before that.
    std::printf("settings.serial=%.12s\n", settings.serial);
    std::printf("settings.measurementCount=%d\n", static_cast<int>(settings.measurementCount));
    MeasurementInfoBlock info{};
    std::printf("info=%d\n", getMeasurementInfo(1, &info));
    std::printf("info.first=%d,%d,%d,%d,%d,%d\n", static_cast<int>(info.firstSecond), static_cast<int>(info.firstMinute),
                static_cast<int>(info.firstHour), static_cast<int>(info.firstDay), static_cast<int>(info.firstMonth),
                static_cast<int>(info.firstYear));
    std::printf("info.dataLength=%d\n", static_cast<int>(info.dataLength));
    // At least one byte, so that data() has storage to point to; with a single byte the loop below
    // prints no values.
    std::vector<unsigned char> data(info.dataLength > 0 ? static_cast<size_t>(info.dataLength) : 1);
    void* buffer = data.data();
    std::printf("data=%d\n", getMeasurementData(1, &buffer));
    std::printf("data.values=");
    // Joins two bytes, low one first: 34 12 in hex prints as 4660. An odd last byte is left out.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        std::printf(i ? ",%d" : "%d", data[i] | data[i + 1] << 8);
    }
    std::printf("\n");
    // One past the reported count, to show how an index out of range is answered.
    std::printf("refused.index=%d\n", selectDevice_Index(count + 1));
    return 0;
}
