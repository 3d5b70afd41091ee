// Lists the recorders through the driver library named first and reads the status of each serial
// named after it, for tests that must run this as another user:
//   hw2_usb_probe <library> [serial...]
// prints "count <n>", "serial <position> <serial>" for each, then "status <serial> <result>".
#include "HW2Driver/HW2Driver.h"

#include <cstdio>
#include <dlfcn.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <library> [serial...]\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto* serialNumbers =
        reinterpret_cast<decltype(&HW2_getDeviceSerialNumbers)>(dlsym(library, "HW2_getDeviceSerialNumbers"));
    auto* statusBySerial =
        reinterpret_cast<decltype(&HW2_getDeviceStatusEx)>(dlsym(library, "HW2_getDeviceStatusEx"));
    if (!serialNumbers || !statusBySerial) {
        return 2;
    }
    std::vector<char> serials((HW2_MAX_DEVICES + 1) * HW2_SERIAL_ENTRY_BYTES, 0);
    const int count = serialNumbers(serials.data());
    std::printf("count %d\n", count);
    for (int i = 0; i < count; ++i) {
        std::printf("serial %d %s\n", i, serials.data() + i * HW2_SERIAL_ENTRY_BYTES);
    }
    for (int i = 2; i < argc; ++i) {
        HW2_DeviceStatus status{};
        std::printf("status %s %d\n", argv[i], statusBySerial(argv[i], &status));
    }
    return 0;
}
