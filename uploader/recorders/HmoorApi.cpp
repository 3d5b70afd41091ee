/*
 * Forwards each HmoorApi call unchanged to the linked library, which gives the recorder classes
 * their default driver.
 */
#include "recorders/HmoorApi.h"

namespace {

class LinkedHmoorDriver final : public HmoorApi {
public:
    // The leading :: is essential here and below: without it the name would find the method
    // itself, which would not reach the library.
    int getDeviceCount(int* count) override { return ::getDeviceCount(count); }
    int getDeviceSettings(DeviceSettingsBlock* block) override { return ::getDeviceSettings(block); }
    int setDeviceSettings(const DeviceSettingsBlock* block) override { return ::setDeviceSettings(block); }
    int getMeasurementInfo(int number, MeasurementInfoBlock* info) override {
        return ::getMeasurementInfo(number, info);
    }
    int getMeasurementData(int number, void** buffer) override {
        return ::getMeasurementData(number, buffer);
    }
    int removeMeasurements() override { return ::removeMeasurements(); }
    int selectDevice_Index(int index) override { return ::selectDevice_Index(index); }
};

} // namespace

HmoorApi& hmoorDriver() {
    // Built on the first call and shared by every later caller.
    static LinkedHmoorDriver driver;
    return driver;
}
