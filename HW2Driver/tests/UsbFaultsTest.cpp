// The built shared library over the real libusb when a recorder on the emulated bus misbehaves: for
// each fault what the call returns, that nothing partial is handed out, that the call returns by
// the driver's own time-outs, that it closes what it opened, and that the next call works.
#include "UsbFixture.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The test's own limit for a call to return: far above the driver's time-outs (3 s for a command
// packet, 10 s of silence in a data stream), so a call that has not returned by then never will.
constexpr std::chrono::seconds kCallLimit{60};

constexpr const char* kId = "HW1234ABCDEF";
constexpr const char* kSerial = "hw1234abcdef";

// Leak checker options whose suppressions file is copied into folder: a child running as another
// user cannot read one in a checkout under a home of mode 0700, and the checker then aborts it.
std::string withSuppressionsIn(const std::string& options, const std::string& folder) {
    constexpr std::string_view key = "suppressions=";
    std::string result;
    std::istringstream parts(options);
    for (std::string part; std::getline(parts, part, ':');) {
        if (part.compare(0, key.size(), key) == 0) {
            const std::string copy = folder + "/lsan-suppressions.txt";
            std::filesystem::copy_file(part.substr(key.size()), copy);
            part = std::string(key) + copy;
        }
        result += (result.empty() ? "" : ":") + part;
    }
    return result;
}

class UsbFaultsTest : public UsbFixture {
protected:
    void SetUp() override {
        hw2sim::RecordingPlan plan;
        plan.beats = 400;
        plan.fourteenBit = true;
        recorder = plugIn(kId);
        recorder->addMeasurement(hw2sim::makeMeasurement(7, plan));
        ASSERT_TRUE(listsExactly({kSerial}));
    }

    // The call's result when it returns within the test's limit; then clears the recorder's faults,
    // which frees a call that would wait for ever.
    std::optional<int> returnsWithinLimit(std::function<int()> call) {
        auto running = std::async(std::launch::async, std::move(call));
        const bool returned = running.wait_for(kCallLimit) == std::future_status::ready;
        usb.setFaults(kId, {});
        const int result = running.get();
        return returned ? std::optional<int>(result) : std::nullopt;
    }

    // The data stream's length, from a download without faults.
    size_t streamBytes() {
        HW2_MeasurementData whole{};
        EXPECT_EQ(driver.HW2_getMeasurementDataEx(kSerial, 7, &whole), 1);
        driver.HW2_freeMeasurementData(&whole);
        return usb.lastStream(kId).bytes;
    }

    void expectNextCallWorks() {
        usb.setFaults(kId, {});
        HW2_DeviceStatus status{};
        ASSERT_EQ(driver.HW2_getDeviceStatusEx(kSerial, &status), 1);
        EXPECT_EQ(std::string(status.deviceSerial, 12), kId);
        HW2_MeasurementData data{};
        ASSERT_EQ(driver.HW2_getMeasurementDataEx(kSerial, 7, &data), 1);
        int count = 0;
        const uint16_t* beats = hw2BeatIntervals(&data, &count);
        EXPECT_EQ(std::vector<uint16_t>(beats, beats + count),
                  recorder->measurements().front().expected.beats);
        driver.HW2_freeMeasurementData(&data);
    }

    std::shared_ptr<hw2sim::Recorder> recorder;
};

struct CommandFault {
    const char* name;
    void (*set)(testsupport::UsbFaults&);
    bool succeeds;
};

} // namespace

// A command whose exchange fails: the status call returns 0 by the driver's own time-outs and
// leaves the record as it was, the handles it opened are closed, and the next call works: a
// stalled pipe stays halted until the driver clears it. An OUT that is slow, but within the
// time-out, still goes through.
TEST_F(UsbFaultsTest, CommandFaults) {
    const CommandFault rows[] = {
        {"stall on IN", [](testsupport::UsbFaults& f) { f.stallIn = true; }, false},
        {"stall on OUT", [](testsupport::UsbFaults& f) { f.stallOut = true; }, false},
        {"reply never comes", [](testsupport::UsbFaults& f) { f.silentIn = true; }, false},
        {"OUT never completes", [](testsupport::UsbFaults& f) { f.silentOut = true; }, false},
        {"OUT taken short", [](testsupport::UsbFaults& f) { f.cutOutTo = 32; }, false},
        {"short packet", [](testsupport::UsbFaults& f) { f.cutPacketsTo = 10; }, false},
        {"overflow", [](testsupport::UsbFaults& f) { f.overflowIn = true; }, false},
        {"claim refused", [](testsupport::UsbFaults& f) { f.claimBusy = true; }, false},
        {"OUT slow", [](testsupport::UsbFaults& f) { f.slowOut = std::chrono::milliseconds(200); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t descriptors = openDescriptors();
        testsupport::UsbFaults faults;
        row.set(faults);
        usb.setFaults(kId, faults);
        HW2_DeviceStatus status{};
        const auto result =
            returnsWithinLimit([&] { return driver.HW2_getDeviceStatusEx(kSerial, &status); });
        ASSERT_TRUE(result) << "the call returned by its own time-out";
        if (row.succeeds) {
            EXPECT_EQ(*result, 1);
            EXPECT_EQ(std::string(status.deviceSerial, 12), kId);
        } else {
            EXPECT_EQ(*result, 0);
            EXPECT_EQ(bytesOf(status), bytesOf(HW2_DeviceStatus{})) << "nothing handed out";
        }
        expectNextCallWorks();
        EXPECT_TRUE(descriptorsBackTo(descriptors)) << "every handle closed";
    }
}

// A stall in the middle of a data stream loses a packet: the download fails and hands out nothing.
// A pause in the middle outlasts one of the driver's waits: what that wait brought is kept, and the
// download is whole.
TEST_F(UsbFaultsTest, StreamStalledOrPausedMidway) {
    const size_t middle = streamBytes() / 2;
    ASSERT_GT(middle, 500u);
    const struct {
        const char* name;
        bool stall;
    } rows[] = {{"stall", true}, {"pause", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t descriptors = openDescriptors();
        testsupport::UsbFaults faults;
        (row.stall ? faults.stallAtStreamByte : faults.pauseAtStreamByte) = middle;
        usb.setFaults(kId, faults);
        HW2_MeasurementData data{};
        const auto result =
            returnsWithinLimit([&] { return driver.HW2_getMeasurementDataEx(kSerial, 7, &data); });
        ASSERT_TRUE(result) << "the call returned by its own time-outs";
        if (row.stall) {
            EXPECT_EQ(*result, 0);
            EXPECT_EQ(bytesOf(data), bytesOf(HW2_MeasurementData{})) << "nothing partial handed out";
        } else {
            EXPECT_TRUE(usb.streamPaused(kId));
            EXPECT_EQ(*result, 1);
            int count = 0;
            const uint16_t* beats = hw2BeatIntervals(&data, &count);
            EXPECT_EQ(std::vector<uint16_t>(beats, beats + count),
                      recorder->measurements().front().expected.beats);
        }
        driver.HW2_freeMeasurementData(&data);
        expectNextCallWorks();
        EXPECT_TRUE(descriptorsBackTo(descriptors)) << "every handle closed";
    }
}

// The recorder gone during a download: at its start, in the middle, right before the end block.
TEST_F(UsbFaultsTest, RecorderGoneDuringADownload) {
    const testsupport::StreamSent stream{streamBytes(), usb.lastStream(kId).lastPacket};
    ASSERT_GT(stream.bytes, 1000u);
    const struct {
        const char* name;
        size_t goneAt;
    } rows[] = {{"at the start", 0},
                {"in the middle", stream.bytes / 2},
                {"before the end block", stream.bytes - stream.lastPacket}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t descriptors = openDescriptors();
        testsupport::UsbFaults faults;
        faults.goneAtStreamByte = row.goneAt;
        usb.setFaults(kId, faults);
        HW2_MeasurementData data{};
        EXPECT_EQ(driver.HW2_getMeasurementDataEx(kSerial, 7, &data), 0);
        EXPECT_EQ(bytesOf(data), bytesOf(HW2_MeasurementData{})) << "nothing partial handed out";
        const size_t sent = usb.lastStream(kId).bytes;
        EXPECT_LE(sent, row.goneAt) << "gone where asked";
        EXPECT_GT(sent + 64, row.goneAt);
        EXPECT_EQ(recorder->measurements().size(), 1u);
        expectNextCallWorks();
        EXPECT_TRUE(descriptorsBackTo(descriptors)) << "every handle closed";
    }
}

// The node gone between the listing and the opening, as when the recorder is pulled out: the call
// fails, libusb then counts the recorder as gone, and the other recorder is still read. Once plugged
// in again the recorder is read again. (The unplugging rows check no descriptors: umockdev's preload
// library leaks a socket for each failed open of a gone node.)
TEST_F(UsbFaultsTest, NodeGoneBetweenListingAndOpening) {
    plugIn("HW5678GHIJKL");
    ASSERT_TRUE(listsExactly({kSerial, "hw5678ghijkl"}));
    const std::string node = usb.nodeFile(kId);
    std::filesystem::remove(node);
    HW2_DeviceStatus status{};
    EXPECT_EQ(driver.HW2_getDeviceStatusEx(kSerial, &status), 0);
    EXPECT_EQ(bytesOf(status), bytesOf(HW2_DeviceStatus{}));
    EXPECT_EQ(listedSerials(), std::vector<std::string>{"hw5678ghijkl"});
    ASSERT_EQ(driver.HW2_getDeviceStatus(0, &status), 1);
    EXPECT_EQ(std::string(status.deviceSerial, 12), "HW5678GHIJKL");
    usb.unplug(kId);
    plugIn(kId);
    ASSERT_TRUE(listsExactly({"hw5678ghijkl", kSerial}));
    expectNextCallWorks();
}

// Recorders plugged in and out while the library is loaded: the driver's libusb context hears of
// them, and the one that stays is still read.
TEST_F(UsbFaultsTest, RecordersAddedAndRemovedWhileLoaded) {
    plugIn("HW5678GHIJKL");
    ASSERT_TRUE(listsExactly({kSerial, "hw5678ghijkl"}));
    usb.unplug(kId);
    ASSERT_TRUE(listsExactly({"hw5678ghijkl"}));
    HW2_DeviceStatus status{};
    EXPECT_EQ(driver.HW2_getDeviceStatusEx(kSerial, &status), 0);
    ASSERT_EQ(driver.HW2_getDeviceStatus(0, &status), 1);
    EXPECT_EQ(std::string(status.deviceSerial, 12), "HW5678GHIJKL");
    plugIn(kId);
    ASSERT_TRUE(listsExactly({"hw5678ghijkl", kSerial}));
    expectNextCallWorks();
}

// Two threads on one recorder take turns: a call made while a download from another thread is under
// way (and paused for one of the driver's waits) waits for it to end, and both succeed.
TEST_F(UsbFaultsTest, TwoThreadsOnOneRecorderTakeTurns) {
    testsupport::UsbFaults pause;
    pause.pauseAtStreamByte = streamBytes() / 2;
    usb.setFaults(kId, pause);
    int downloaded = 0;
    std::vector<uint16_t> beats;
    std::thread downloader([&] {
        HW2_MeasurementData data{};
        downloaded = driver.HW2_getMeasurementDataEx(kSerial, 7, &data);
        int count = 0;
        const uint16_t* first = hw2BeatIntervals(&data, &count);
        beats.assign(first, first + count);
        driver.HW2_freeMeasurementData(&data);
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return usb.streamPaused(kId); }));
    HW2_DeviceStatus status{};
    EXPECT_EQ(driver.HW2_getDeviceStatusEx(kSerial, &status), 1);
    EXPECT_EQ(std::string(status.deviceSerial, 12), kId);
    downloader.join();
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(beats, recorder->measurements().front().expected.beats);
}

// Two recorders downloaded from two threads at once, each as often as the other.
TEST_F(UsbFaultsTest, TwoRecordersReadFromTwoThreads) {
    hw2sim::RecordingPlan plan;
    plan.beats = 2000;
    plan.shape = hw2sim::RecordingShape::Irregular;
    auto other = plugIn("HW5678GHIJKL");
    other->addMeasurement(hw2sim::makeMeasurement(8, plan));
    ASSERT_TRUE(listsExactly({kSerial, "hw5678ghijkl"}));
    std::atomic<int> failures{0};
    const auto reader = [&](const char* serial, int id, const std::vector<uint16_t>& expected) {
        for (int round = 0; round < 4; ++round) {
            HW2_MeasurementData data{};
            int count = 0;
            const bool ok = driver.HW2_getMeasurementDataEx(serial, id, &data) == 1;
            const uint16_t* beats = hw2BeatIntervals(&data, &count);
            failures += ok && std::vector<uint16_t>(beats, beats + count) == expected ? 0 : 1;
            driver.HW2_freeMeasurementData(&data);
        }
    };
    std::thread first(reader, kSerial, 7, recorder->measurements().front().expected.beats);
    std::thread second(reader, "hw5678ghijkl", 8, other->measurements().front().expected.beats);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

// A node the user may not open: the recorder is listed (its serial comes from sysfs), its calls fail
// and the others still work. Root opens any node, so the listing and the calls run in a
// child as an ordinary user: this one, or nobody when the suite runs as root.
TEST_F(UsbFaultsTest, ANodeTheUserMayNotOpen) {
    plugIn("HW5678GHIJKL");
    ASSERT_TRUE(listsExactly({kSerial, "hw5678ghijkl"}));
    usb.openToOtherUsers();
    ASSERT_EQ(::chmod(usb.nodeFile(kId).c_str(), 0), 0);

    // A copy of the probe and the library in a folder the child's user may read.
    testsupport::TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string probe = folder.path() + "/hw2_usb_probe";
    const std::string library = folder.path() + "/libHW2Driver.so";
    std::filesystem::copy_file(HW2_USB_PROBE_PATH, probe);
    std::filesystem::copy_file(HW2DRIVER_LIBRARY_PATH, library);
    const std::string output = folder.path() + "/output";
    std::optional<testsupport::EnvScope> leakOptions;
    if (const char* options = std::getenv("LSAN_OPTIONS"))
        leakOptions.emplace("LSAN_OPTIONS", withSuppressionsIn(options, folder.path()));

    const bool asRoot = ::geteuid() == 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0 ||
            (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))) {
            ::_exit(3);
        }
        ::execl(probe.c_str(), probe.c_str(), library.c_str(), kSerial, "hw5678ghijkl", nullptr);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream file(output);
    std::map<std::string, int> statuses;
    std::vector<std::string> listed;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string kind, serial;
        words >> kind;
        if (kind == "serial") {
            int position = 0;
            words >> position >> serial;
            listed.push_back(serial);
        } else if (kind == "status") {
            int result = 0;
            words >> serial >> result;
            statuses[serial] = result;
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{kSerial, "hw5678ghijkl"}));
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[kSerial], 0) << "the node refused the user";
    EXPECT_EQ(statuses["hw5678ghijkl"], 1);

    ASSERT_EQ(::chmod(usb.nodeFile(kId).c_str(), 0666), 0);
    expectNextCallWorks();
}
