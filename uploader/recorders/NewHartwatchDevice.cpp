/*
 * Wraps single driver calls and turns their results into the program's types. This driver reports
 * success as 1, whereas the first-generation one uses 0, so the checks cannot be shared. Positions
 * can change when recorders are plugged in or out, which is why findRecorder and
 * deleteAllMeasurements go by serial.
 */
#include "recorders/NewHartwatchDevice.h"

#include "platform/vcl/ProgramEnd.h"

NewHartwatchDevice::NewHartwatchDevice(Hw2Api& api) : api_(api) {}

int NewHartwatchDevice::getDeviceCount() {
    return api_.getDeviceCount();
}

std::optional<int> NewHartwatchDevice::findRecorder(const QString& serial, int likely) {
    // An empty serial makes the count 0, so neither the likely position nor the loop is tried and
    // the driver is not called.
    const int count = serial.isEmpty() ? 0 : getDeviceCount();
    if (likely >= 0 && likely < count && carriesSerial(likely, serial))
        return likely;
    for (int index = 0; index < count; ++index) {
        // Skips the position already asked above: with three recorders and likely 1, the order is
        // 1, 0, 2.
        if (index != likely && carriesSerial(index, serial))
            return index;
    }
    return std::nullopt;
}

bool NewHartwatchDevice::carriesSerial(int index, const QString& serial) {
    NewHartwatchInfo present;
    return !serial.isEmpty() && getDeviceStatus(index, present) && present.serial == serial;
}

int NewHartwatchDevice::getMeasurementCount(int index) {
    HW2_MeasurementInfo* infos = nullptr;
    const int count = api_.getMeasurementInfos(index, &infos);
    // The list is released whatever the count was, and a release that does not return 1 turns the
    // answer into -1.
    return api_.freeMeasurementInfos(&infos) == 1 ? count : -1;
}

bool NewHartwatchDevice::getDeviceStatus(int index, NewHartwatchInfo& info) {
    HW2_DeviceStatus status{};
    if (api_.getDeviceStatus(index, &status) != 1)
        return false;
    // Converted into a separate value first, so info keeps its old content when the status cannot
    // be used.
    const auto converted = infoFromStatus(status);
    if (!converted)
        return false;
    info = *converted;
    return true;
}

bool NewHartwatchDevice::setDeviceTime(int index, TDateTime time) {
    const auto [low, high] = packClock(dateTimeToClock(time));
    return api_.setDeviceTime(index, low, high) == 1;
}

bool NewHartwatchDevice::getSettings(int index, NewHartwatchSettings& settings) {
    HW2_DeviceSettings driver{};
    if (api_.getDeviceSettings(index, &driver) != 1)
        return false;
    settings = settingsFromDriver(driver);
    return true;
}

bool NewHartwatchDevice::setSettings(int index, const NewHartwatchSettings& settings) {
    HW2_DeviceSettings driver{};
    // Starting from the recorder's current settings means that whatever applySettings leaves alone
    // goes back as it was read.
    if (api_.getDeviceSettings(index, &driver) != 1)
        return false;
    applySettings(settings, driver);
    return api_.setDeviceSettings(index, &driver) == 1;
}

bool NewHartwatchDevice::getMeasurementList(int index, std::vector<NewHartwatchLog>& logs) {
    HW2_MeasurementInfo* infos = nullptr;
    const int count = api_.getMeasurementInfos(index, &infos);
    // Entries are converted before the list is released, as infos must not be read afterwards. If
    // the release fails, the result is false but the appended logs remain.
    for (int i = 0; infos != nullptr && i < count; ++i)
        logs.push_back(logFromInfo(infos[i]));
    return api_.freeMeasurementInfos(&infos) == 1;
}

bool NewHartwatchDevice::deleteAllMeasurements(int index, const QString& expectedSerial) {
    // The end request is tested first, which spares a status read during shutdown.
    if (vcl::programEndRequested() || !carriesSerial(index, expectedSerial))
        return false;
    return api_.deleteAllMeasurements(index) == 1;
}

bool NewHartwatchDevice::setDefaultSettings(int index) {
    return api_.setDefaultSettings(index) == 1;
}
