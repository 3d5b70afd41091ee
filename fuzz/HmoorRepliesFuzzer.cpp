// A first-generation recorder's side of the driver's operations, after a discovery that finds
// it. The first byte chooses the operations (one bit each, run in bit order); the rest is what
// the recorder sends as a ByteScript, consumed by discovery and then the operations in turn.
#include "ByteScript.h"
#include "hmoordrv/Driver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Measurement data bigger than this is not asked for: the buffer would only cost time.
constexpr std::int32_t maxDataLength = 1 << 16;

class ScriptedPort final : public hmoor::Transport {
public:
    explicit ScriptedPort(ByteScript& script) : script_(script) {}

    long read(std::uint8_t* data, std::size_t size) override {
        std::size_t received = 0;
        return script_.read(data, size, received) == ByteScript::Read::Failed ? -1 : long(received);
    }
    long write(const std::uint8_t*, std::size_t size) override { return long(size); }

private:
    ByteScript& script_;
};

// Time passes only while the driver waits.
class ScriptClock final : public hmoor::Timing {
public:
    std::int64_t nowMs() override { return nowMs_; }
    void sleepMs(int ms) override { nowMs_ += ms; }

private:
    std::int64_t nowMs_ = 0;
};

void readMeasurement(hmoor::Driver& driver, bool withData) {
    MeasurementInfoBlock info{};
    if (driver.getMeasurementInfo(1, &info) != 0 || !withData || info.dataLength > maxDataLength)
        return;
    std::vector<std::uint8_t> buffer(std::size_t(std::max(info.dataLength, 1)));
    void* destination = buffer.data();
    driver.getMeasurementData(1, &destination);
}

// Every writable item differs from what the recorder reported, so each is sent.
void writeSettings(hmoor::Driver& driver, DeviceSettingsBlock settings) {
    std::strcpy(settings.userName, "Fuzz");
    std::strcpy(settings.timeZone, "+0200");
    ++settings.batteryAlarmLimit;
    ++settings.memoryAlarmLimit;
    ++settings.item5;
    settings.batteryAlarmOn = !settings.batteryAlarmOn;
    settings.memoryAlarmOn = !settings.memoryAlarmOn;
    const std::int32_t clock[7] = {1, 2, 3, 4, 5, 6, 24};
    std::copy(std::begin(clock), std::end(clock), settings.clock);
    ++settings.shutdownMinutes;
    driver.setDeviceSettings(&settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteScript script(data, size);
    const std::uint8_t operations = script.takeByte();
    auto chosen = [operations](int bit) { return (operations >> bit & 1) != 0; };

    ScriptClock clock;
    hmoor::Driver driver(
        [](std::vector<std::string>& paths) {
            paths = {"fuzz-port"};
            return 0;
        },
        [&script](const std::string&) { return std::make_unique<ScriptedPort>(script); }, clock);
    int count = 0;
    if (driver.getDeviceCount(&count) != 0)
        return 0;

    DeviceSettingsBlock settings{};
    if (chosen(0))
        driver.getDeviceSettings(&settings);
    if (chosen(1))
        readMeasurement(driver, chosen(2));
    if (chosen(3))
        writeSettings(driver, settings);
    if (chosen(4))
        driver.removeMeasurements();
    return 0;
}
