// The built shared library in a child process whose address space is capped a few MB above what
// it already uses, as a caller short of memory runs it: a download that runs out of memory fails
// with 0 and says why, and the caller lives on; the size a recorder's list announces reserves
// nothing.
#include "DriverLibrary.h"
#include "SimulatorFixture.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under the cap the sanitizer's allocator gives null, as the C library's does, instead of
// stopping the program with its own report.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif
#endif

namespace {

constexpr size_t kHeadroom = size_t{16} << 20;

// Caps the address space at what the process maps now plus the headroom.
void capAddressSpace() {
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + kHeadroom;
    const rlimit cap{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        _exit(3);
}

class MemoryLimitTest : public SimulatorFixture {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast"); // the simulator keeps serving from this process
        SimulatorFixture::SetUp();
        recorder = simulator.addRecorder("HW1234ABCDEF");
    }

    // In a child under the cap: 0 when the download gives `expected` and the caller goes on.
    void downloadUnderTheCap(int expected) {
        capAddressSpace();
        HW2_MeasurementData data{};
        const int result = driver.HW2_getMeasurementData(0, 7, &data);
        driver.HW2_freeMeasurementData(&data);
        _exit(result == expected ? 0 : 1);
    }

    DriverLibrary driver;
    std::shared_ptr<hw2sim::Recorder> recorder;
};

} // namespace

TEST_F(MemoryLimitTest, RunningOutOfMemoryFailsTheDownloadAndSaysWhy) {
    // 1.5 million 14-bit samples: 18 MB once decoded, more than the headroom.
    hw2sim::RecordingPlan plan;
    plan.beats = 37500;
    plan.fourteenBit = true;
    recorder->addMeasurement(hw2sim::makeMeasurement(7, plan));
    EXPECT_EXIT(downloadUnderTheCap(0), ::testing::ExitedWithCode(0),
                "HW2Driver: HW2_getMeasurementData failed: out of memory");
}

TEST_F(MemoryLimitTest, TheAnnouncedSizeReservesNothing) {
    // A short measurement whose list entry claims 65000 blocks of 2046 bytes (133 MB).
    hw2sim::RecordingPlan plan;
    plan.beats = 100;
    plan.fourteenBit = true;
    hw2sim::Measurement measurement = hw2sim::makeMeasurement(7, plan);
    measurement.claimedBlocks = 65000;
    recorder->addMeasurement(measurement);
    EXPECT_EXIT(downloadUnderTheCap(1), ::testing::ExitedWithCode(0), "");
}
