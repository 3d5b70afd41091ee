#pragma once

#include "recorders/Hw2Api.h"
#include "recorders/NewHartwatchRecords.h"

#include <optional>
#include <vector>

// Single HW2Driver calls on the caller's thread, each addressing the recorder at a driver
// position.
class NewHartwatchDevice {
public:
    explicit NewHartwatchDevice(Hw2Api& api = hw2Driver());
    virtual ~NewHartwatchDevice() = default;

    int getDeviceCount();
    // The position of a connected recorder whose status reads and whose serial is exactly this
    // one, asking the one at `likely` first (where it was last seen) and then the others in order;
    // none for an empty serial.
    std::optional<int> findRecorder(const QString& serial, int likely = -1);
    // Whether the recorder at that position answers with this serial (never an empty one).
    bool carriesSerial(int index, const QString& serial);
    // The number of measurements, or -1 when the list could not be read.
    int getMeasurementCount(int index);
    bool getDeviceStatus(int index, NewHartwatchInfo& info);
    bool setDeviceTime(int index, TDateTime time);
    bool getSettings(int index, NewHartwatchSettings& settings);
    // Reads the recorder's settings, writes these over them and sends them back.
    bool setSettings(int index, const NewHartwatchSettings& settings);
    // Appends the recorder's measurements, nothing read yet.
    bool getMeasurementList(int index, std::vector<NewHartwatchLog>& logs);
    // Erases every measurement, but only when the recorder at that position still carries the
    // serial that was read from it; another recorder plugged in meanwhile is left alone.
    bool deleteAllMeasurements(int index, const QString& expectedSerial);
    bool setDefaultSettings(int index);

protected:
    Hw2Api& api_;
};
