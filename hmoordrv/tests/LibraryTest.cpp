// The built libhmoordrv.so as a program loads it: dlopen with simulated recorders named in the
// port override, then every export through dlsym.
#include "hmoordrv/hmoordrv.h"
#include "simulators/hmoor/PtyRecorder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <sys/file.h>
#include <unistd.h>

namespace {

using hmoorsim::PtyRecorder;

// Compared as a set with the names found in the library, so the order here is free, but an export
// added or dropped on either side fails the test.
const char* const kExports[] = {
    "getDeviceCount",        "getDeviceSettings",  "setDeviceSettings",
    "getMeasurementInfo",    "getMeasurementData", "removeMeasurements",
    "selectDevice_CommPort", "selectDevice_Index", "selectDevice_SerialNumber",
    "setEventHandler",
};

// The pointer types come from the header through decltype, which does not evaluate its operand, so
// the test needs no link-time reference to the functions. A signature changed in the header
// changes the matching field with it.
struct Exports {
    decltype(&::getDeviceCount) getDeviceCount;
    decltype(&::getDeviceSettings) getDeviceSettings;
    decltype(&::setDeviceSettings) setDeviceSettings;
    decltype(&::getMeasurementInfo) getMeasurementInfo;
    decltype(&::getMeasurementData) getMeasurementData;
    decltype(&::removeMeasurements) removeMeasurements;
    decltype(&::selectDevice_CommPort) selectDevice_CommPort;
    decltype(&::selectDevice_Index) selectDevice_Index;
    decltype(&::selectDevice_SerialNumber) selectDevice_SerialNumber;
    decltype(&::setEventHandler) setEventHandler;
};

// F is deduced from the field passed in, so the cast follows the header's signature. The pointer
// goes out by reference because ASSERT_NE needs a function that returns void.
template <typename F> void bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    ASSERT_NE(function, nullptr) << name;
}

hmoorsim::RecorderState recorderState(int serial, std::vector<std::uint16_t> intervals) {
    hmoorsim::RecorderState state;
    state.serialNumber = serial;
    hmoorsim::Measurement measurement;
    // The third number is the hour: the 8 here is what the test expects back as firstHour.
    measurement.start = {0, 30, 8, 14, 5, 3, 13};
    measurement.end = {0, 30, 9, 14, 5, 3, 13};
    measurement.data = hmoorsim::rrData(intervals);
    state.measurements.push_back(measurement);
    return state;
}

// True when another program could take the port now (the driver holds no lock on it).
bool portIsFree(const std::string& path) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. A port
    // that can't be opened counts as not free.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    // A flock lock belongs to the open file description, so this separate open conflicts with a
    // lock the driver holds even within the same process. LOCK_NB makes the call return at once
    // instead of waiting for the holder.
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(Library, ExportsExactlyTheTenFunctions) {
    // --defined-only leaves out the symbols the library merely imports, which would otherwise end
    // up in the set.
    FILE* listing = popen("nm -D --defined-only " HMOORDRV_LIBRARY, "r");
    ASSERT_NE(listing, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, listing) != nullptr) {
        char address[64], type[8], name[400];
        // Each width is one less than its array, leaving room for the terminator. Lines without
        // all three fields are skipped.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3)
            names.insert(name);
    }
    // A failed nm is caught here rather than showing up as a short list of names.
    ASSERT_EQ(pclose(listing), 0);
    EXPECT_EQ(names, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

TEST(Library, LoadsDiscoversWorksAndClosesOnUnload) {
    PtyRecorder first(recorderState(111111, {800, 810, 0, 790}));
    PtyRecorder second(recorderState(222222, {1000, 1001}));
    PtyRecorder silent;
    silent.setFaults([] {
        hmoorsim::Faults faults;
        faults.silent = true;
        return faults;
    }());
    // The position in this list, counted from 0, is the number selectDevice_CommPort takes: first
    // is 0, silent 1, second 2.
    const std::string ports = first.portPath() + ":" + silent.portPath() + ":" + second.portPath();
    // The environment has to be complete before dlopen, because discovery runs during loading.
    ASSERT_EQ(setenv("HMOORDRV_PORTS", ports.c_str(), 1), 0);
    ASSERT_EQ(setenv("HMOORDRV_WAIT_SCALE", "0.001", 1), 0);
    // The simulated recorders share the machine's processors with the driver.
    ASSERT_EQ(setenv("HMOORDRV_REPLY_PATIENCE", "20", 1), 0);

    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
    void* library = dlopen(HMOORDRV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Exports api{};
    bind(library, "getDeviceCount", api.getDeviceCount);
    bind(library, "getDeviceSettings", api.getDeviceSettings);
    bind(library, "setDeviceSettings", api.setDeviceSettings);
    bind(library, "getMeasurementInfo", api.getMeasurementInfo);
    bind(library, "getMeasurementData", api.getMeasurementData);
    bind(library, "removeMeasurements", api.removeMeasurements);
    bind(library, "selectDevice_CommPort", api.selectDevice_CommPort);
    bind(library, "selectDevice_Index", api.selectDevice_Index);
    bind(library, "selectDevice_SerialNumber", api.selectDevice_SerialNumber);
    bind(library, "setEventHandler", api.setEventHandler);

    // Loading ran discovery: both recorders were asked for their serial and are held open.
    EXPECT_EQ(first.commandTexts(), (std::vector<std::string>{"CGS"}));
    EXPECT_FALSE(portIsFree(first.portPath()));
    EXPECT_FALSE(portIsFree(second.portPath()));
    EXPECT_TRUE(portIsFree(silent.portPath()));

    int count = 0;
    ASSERT_EQ(api.getDeviceCount(&count), 0);
    EXPECT_EQ(count, 2);

    DeviceSettingsBlock settings{};
    // Indices count from 1 over the recorders that answered, so 2 is the second recorder although
    // its port stands third in the list.
    ASSERT_EQ(api.selectDevice_Index(2), 0);
    ASSERT_EQ(api.getDeviceSettings(&settings), 0);
    EXPECT_STREQ(settings.serial, "HV222222");
    EXPECT_EQ(api.selectDevice_CommPort(2), 0); // the third port of the list
    EXPECT_EQ(api.selectDevice_CommPort(1), 1); // the silent one

    ASSERT_EQ(api.selectDevice_SerialNumber(111111), 0);
    ASSERT_EQ(api.getDeviceSettings(&settings), 0);
    EXPECT_STREQ(settings.serial, "HV111111");
    EXPECT_EQ(settings.measurementCount, 1);
    // Drops the commands of discovery and reading, so that the next check sees only what
    // setDeviceSettings sends.
    first.clearCommands();
    settings.batteryAlarmLimit = 33;
    settings.shutdownMinutes = 90;
    std::strcpy(settings.userName, "Anna");
    ASSERT_EQ(api.setDeviceSettings(&settings), 0);
    // The block was just read from the recorder, so only the three altered fields may cause a
    // command. They go out in the order CS1, CS3, CS9, not in the order of the assignments above.
    EXPECT_EQ(first.commandTexts(), (std::vector<std::string>{"CS1:Anna", "CS3:33", "CS9:90"}));
    EXPECT_EQ(first.state().integers.at('9'), 90);

    MeasurementInfoBlock info{};
    ASSERT_EQ(api.getMeasurementInfo(1, &info), 0);
    // Four intervals of two bytes each, which is also exactly the size of the values array below.
    EXPECT_EQ(info.dataLength, 8);
    EXPECT_EQ(info.firstHour, 8);
    EXPECT_EQ(info.noEnd, 0);
    std::uint16_t values[4] = {};
    void* buffer = values;
    ASSERT_EQ(api.getMeasurementData(1, &buffer), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(values, values + 4), (std::vector<std::uint16_t>{800, 810, 0, 790}));

    // Acts on the selected recorder alone: the second one keeps its measurement.
    ASSERT_EQ(api.removeMeasurements(), 0);
    EXPECT_TRUE(first.state().measurements.empty());
    EXPECT_EQ(second.state().measurements.size(), 1u);

    EXPECT_EQ(api.setEventHandler(nullptr), nullptr);

    // Calls from two threads wait for each other instead of mixing their exchanges.
    std::atomic<int> failures = 0;
    // Both threads rely on the selection of 111111 made earlier. Each call fills its own block,
    // and failures are counted atomically and checked once after the join.
    const auto readSettingsRepeatedly = [&] {
        for (int i = 0; i < 3; ++i) {
            DeviceSettingsBlock block{};
            if (api.getDeviceSettings(&block) != 0 || std::strcmp(block.serial, "HV111111") != 0)
                ++failures;
        }
    };
    std::thread other(readSettingsRepeatedly);
    readSettingsRepeatedly();
    other.join();
    EXPECT_EQ(failures, 0);

    // Has to follow the join, since the pointers in api are no longer valid once the library is
    // unloaded. The recorders outlive it, so their ports can still be opened for the checks below.
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_TRUE(portIsFree(first.portPath()));
    EXPECT_TRUE(portIsFree(second.portPath()));
}

} // namespace
