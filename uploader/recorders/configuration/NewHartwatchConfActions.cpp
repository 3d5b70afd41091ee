/*
 * Carries out a configuration window's reads and writes through the device and reports failure as
 * an empty result or a status. A save runs as read, change, write: saveChoices passes applyChoices
 * to modifySettings, so settings that the choices do not cover keep the values just read. No state
 * is held between calls.
 */
#include "recorders/configuration/NewHartwatchConfActions.h"

namespace hw2conf {

std::optional<int> connectIndex(NewHartwatchDevice& device, int requested) {
    const int count = device.getDeviceCount();
    if (requested == -1)
        return count == 1 ? std::optional<int>(0) : std::nullopt;
    if (requested < 0 || requested >= count)
        return std::nullopt;
    return requested;
}

std::optional<NewHartwatchConfReading> readRecorder(NewHartwatchDevice& device, int index) {
    NewHartwatchConfReading reading;
    // A failed status call ends the test, so the settings are not requested after it.
    if (!device.getDeviceStatus(index, reading.info) || !device.getSettings(index, reading.settings))
        return std::nullopt;
    reading.measurementCount = device.getMeasurementCount(index);
    return reading;
}

bool modifySettings(NewHartwatchDevice& device, int index,
                    const std::function<void(NewHartwatchSettings&)>& modify) {
    NewHartwatchSettings settings;
    if (!device.getSettings(index, settings))
        return false;
    modify(settings);
    return device.setSettings(index, settings);
}

void applyChoices(const NewHartwatchConfChoices& choices, NewHartwatchSettings& settings) {
    settings.nightMode = choices.nightMode;
    settings.nightModeStart = choices.nightModeStart.value_or(settings.nightModeStart);
    settings.nightModeEnd = choices.nightModeEnd.value_or(settings.nightModeEnd);
    settings.timeZone = choices.timeZone.value_or(settings.timeZone);
    // Taken as it stands, so an empty name replaces the recorder's.
    settings.deviceName = choices.deviceName;
}

NewHartwatchConfSave saveChoices(NewHartwatchDevice& device, int index,
                                 const NewHartwatchConfChoices& choices) {
    // Tested before the device is used, so a refusal reads and writes nothing.
    if (!choices.timeZone)
        return NewHartwatchConfSave::NoTimeZone;
    const bool written = modifySettings(
        device, index, [&choices](NewHartwatchSettings& settings) { applyChoices(choices, settings); });
    return written ? NewHartwatchConfSave::Saved : NewHartwatchConfSave::ConnectionError;
}

TDateTime wholeSeconds(TDateTime time) {
    // The division drops the fraction of a second: 12345 ms becomes 12000 ms.
    return TDateTime::fromMilliseconds(time.toMilliseconds() / 1000 * 1000);
}

} // namespace hw2conf
