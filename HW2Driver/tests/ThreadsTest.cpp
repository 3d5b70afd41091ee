// Eight threads calling the serial exports on two simulated recorders at once, with the
// log switched on and collected meanwhile: no call may fail.
#include "DriverLibrary.h"
#include "SimulatorFixture.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class ThreadsTest : public SimulatorFixture {};

} // namespace

TEST_F(ThreadsTest, EightThreadsOnTwoRecorders) {
    for (const char* id : {"HW1111AAAAAA", "HW2222BBBBBB"}) {
        auto recorder = simulator.addRecorder(id);
        hw2sim::RecordingPlan plan;
        plan.beats = 30;
        recorder->addMeasurement(hw2sim::makeMeasurement(1, plan));
        recorder->addMeasurement(hw2sim::makeMeasurement(2, plan));
    }
    DriverLibrary driver;
    ASSERT_NE(driver.handle, nullptr);
    driver.HW2_setLogLevel(4, 4096);

    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::thread collector([&] {
        std::vector<char> log(4096);
        while (!done) {
            driver.HW2_getDriverLogs(log.data());
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const char* serial = t % 2 ? "hw1111aaaaaa" : "hw2222bbbbbb";
            for (int round = 0; round < 6; ++round) {
                HW2_DeviceStatus status{};
                HW2_DeviceSettings settings{};
                HW2_MeasurementInfo* infos = nullptr;
                HW2_MeasurementData data{};
                const bool ok = driver.HW2_getDeviceStatusEx(serial, &status) == 1 &&
                                driver.HW2_getDeviceSettingsEx(serial, &settings) == 1 &&
                                driver.HW2_setDeviceSettingsEx(serial, &settings) == 1 &&
                                driver.HW2_setDeviceTimeEx(serial, 0x01010118, 0x000000) == 1 &&
                                driver.HW2_getMeasurementInfosEx(serial, &infos) == 2 &&
                                driver.HW2_freeMeasurementInfos(&infos) == 1 &&
                                driver.HW2_getMeasurementDataEx(serial, 1 + round % 2, &data) == 1 &&
                                data.timedCount == 30 && driver.HW2_freeMeasurementData(&data) == 1 &&
                                driver.HW2_getDeviceCount() == 2;
                failures += ok ? 0 : 1;
                if (t == 0 && round == 3) {
                    driver.HW2_setLogLevel(4, 8192); // replaces the log while others write to it
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    done = true;
    collector.join();
    EXPECT_EQ(failures.load(), 0);
    driver.HW2_interfaceExit(0);
}

// Listing needs no recorder to be free: while one caller holds a recorder (its status request
// unanswered), another still counts and names it, and once the holder lets go the recorder opens
// for the next caller at once.
TEST_F(ThreadsTest, ARecorderHeldByAnotherCallerIsStillListed) {
    auto recorder = simulator.addRecorder("HW3333CCCCCC");
    hw2sim::Faults stall;
    stall.stallOn = 'f'; // the status request
    recorder->setFaults(stall);
    DriverLibrary driver;
    ASSERT_NE(driver.handle, nullptr);

    std::atomic<bool> holding{true};
    std::thread holder([&] {
        HW2_DeviceStatus status{};
        EXPECT_EQ(driver.HW2_getDeviceStatusEx("hw3333cccccc", &status), 0);
        holding = false;
    });
    // Until the holder's status request has reached the recorder, which leaves it unanswered.
    const auto asked = [&] {
        for (const auto& packet : recorder->received()) {
            if (packet[0] == 'f')
                return true;
        }
        return false;
    };
    while (!asked())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(holding.load()) << "the first caller still holds the recorder";
    char serials[(HW2_MAX_DEVICES + 1) * HW2_SERIAL_ENTRY_BYTES] = {};
    EXPECT_EQ(driver.HW2_getDeviceCount(), 1);
    EXPECT_EQ(driver.HW2_getDeviceSerialNumbers(serials), 1);
    EXPECT_STREQ(serials, "hw3333cccccc");
    EXPECT_TRUE(holding.load()) << "listed while held";
    holder.join();

    recorder->setFaults({});
    HW2_DeviceStatus status{};
    EXPECT_EQ(driver.HW2_getDeviceStatusEx("hw3333cccccc", &status), 1);
    driver.HW2_interfaceExit(0);
}
