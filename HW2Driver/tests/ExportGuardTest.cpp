// Every export that reaches a recorder keeps an exception from its C caller: it gives its failure
// value and says why on standard error. The exports are built into the test with a transport that
// throws as soon as it is asked for recorders.
#include "Devices.h"
#include "HW2Driver/HW2Driver.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace hw2;

namespace {

// The one thing this transport does is fail while the recorders are being listed; it has no
// connection to give.
class ThrowingTransport : public Transport {
public:
    // The test looks for this text in the line on standard error, so the two must change together.
    std::vector<DeviceEntry> enumerate() override { throw std::runtime_error("no recorders today"); }
    std::unique_ptr<Connection> open(const DeviceEntry&) override { return nullptr; }
};

// The override is state outside the fixture. It is set before a test and taken back with a null
// pointer afterwards; left in place, it would reach later tests in the same process.
class ExportGuard : public ::testing::Test {
protected:
    void SetUp() override { setTransportOverride(std::make_shared<ThrowingTransport>()); }
    void TearDown() override { setTransportOverride(nullptr); }
};

TEST_F(ExportGuard, AnExceptionBecomesTheFailureValueAndALine) {
    const char* serial = "hw1234abcdef";
    HW2_DeviceStatus status{};
    HW2_MeasurementInfo* infos = nullptr;
    HW2_MeasurementData data{};
    HW2_DeviceSettings settings{};
    char serials[256] = {};
    // A row pairs an export with its failure value: -1 for the four that set the time or the
    // default settings, 0 for the others. The names must be spelled as the exports print them,
    // because the expected line is built from them. Most calls capture the locals above by
    // reference, so the table must not outlive this function.
    const struct {
        const char* name;
        std::function<int()> call;
        int failure;
    } exports[] = {
        {"HW2_getDeviceCount", [] { return HW2_getDeviceCount(); }, 0},
        {"HW2_getDeviceSerialNumbers", [&] { return HW2_getDeviceSerialNumbers(serials); }, 0},
        {"HW2_getDeviceStatus", [&] { return HW2_getDeviceStatus(0, &status); }, 0},
        {"HW2_getDeviceStatusEx", [&] { return HW2_getDeviceStatusEx(serial, &status); }, 0},
        {"HW2_getMeasurementInfos", [&] { return HW2_getMeasurementInfos(0, &infos); }, 0},
        {"HW2_getMeasurementInfosEx", [&] { return HW2_getMeasurementInfosEx(serial, &infos); }, 0},
        {"HW2_getMeasurementData", [&] { return HW2_getMeasurementData(0, 7, &data); }, 0},
        {"HW2_getMeasurementDataEx", [&] { return HW2_getMeasurementDataEx(serial, 7, &data); }, 0},
        {"HW2_getDeviceSettings", [&] { return HW2_getDeviceSettings(0, &settings); }, 0},
        {"HW2_getDeviceSettingsEx", [&] { return HW2_getDeviceSettingsEx(serial, &settings); }, 0},
        {"HW2_setDeviceSettings", [&] { return HW2_setDeviceSettings(0, &settings); }, 0},
        {"HW2_setDeviceSettingsEx", [&] { return HW2_setDeviceSettingsEx(serial, &settings); }, 0},
        {"HW2_setDeviceTime", [] { return HW2_setDeviceTime(0, 1, 0); }, -1},
        {"HW2_setDeviceTimeEx", [&] { return HW2_setDeviceTimeEx(serial, 1, 0); }, -1},
        {"HW2_setDefaultSettings", [] { return HW2_setDefaultSettings(0); }, -1},
        {"HW2_setDefaultSettingsEx", [&] { return HW2_setDefaultSettingsEx(serial); }, -1},
        {"HW2_deleteAllMeasurements", [] { return HW2_deleteAllMeasurements(0); }, 0},
        {"HW2_deleteAllMeasurementsEx", [&] { return HW2_deleteAllMeasurementsEx(serial); }, 0},
        {"HW2_deleteMeasurement", [] { return HW2_deleteMeasurement(0, 7); }, 0},
        {"HW2_deleteMeasurementEx", [&] { return HW2_deleteMeasurementEx(serial, 7); }, 0},
        {"HW2_rebootDevice", [] { return HW2_rebootDevice(0, 0); }, 0},
        {"HW2_rebootDeviceEx", [&] { return HW2_rebootDeviceEx(serial, 0); }, 0},
        {"HW2_formatDevice", [] { return HW2_formatDevice(0); }, 0},
        {"HW2_formatDeviceEx", [&] { return HW2_formatDeviceEx(serial); }, 0},
    };
    for (const auto& entry : exports) {
        SCOPED_TRACE(entry.name);
        ::testing::internal::CaptureStderr();
        // 12345 is not a failure value in the table, so a call that delivers no result can't pass
        // the comparison below.
        int result = 12345;
        // Catching here lets the loop go on with the remaining exports and reach the end of the
        // capture; googletest allows one capture of standard error at a time and aborts on a
        // second.
        try {
            result = entry.call();
        } catch (...) {
            ADD_FAILURE() << "an exception left the export";
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, entry.failure);
        // A search and not a comparison, so other output around the line is allowed. " failed"
        // follows the name directly, so a line from HW2_getDeviceStatusEx does not pass for
        // HW2_getDeviceStatus, and the newline shows that nothing follows the exception's text.
        EXPECT_NE(said.find("HW2Driver: " + std::string(entry.name) + " failed: no recorders today\n"),
                  std::string::npos)
            << said;
    }
}

} // namespace
