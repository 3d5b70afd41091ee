#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <functional>

// Device preparation: the recorder side as the preparation window sees it. A search and a
// preparation each end through their closure, which always runs on the user-interface thread after
// the call that started it has returned; onClockSet runs once the clock is set, before the erase
// has finished. The closures are set once by the owner.
class RecorderPreparation {
public:
    using Closure = std::function<void()>;

    // What a search found.
    enum FoundStatus : int { RecorderError = 0, RecorderFound = 2, RecorderNotFound = 3 };
    // Generation 2: second-generation recorders only; any other value: first generation first.
    static constexpr int automaticGeneration = 0;
    static constexpr int secondGeneration = 2;

    virtual ~RecorderPreparation() = default;

    // Finds the recorder; an empty wanted name takes any recorder.
    virtual void findDevice(int generation, const QString& wantedDeviceName) = 0;
    // Only after a search that found a recorder: sets its clock to `now`, then erases it.
    virtual void prepareDevice(TDateTime now) = 0;

    Closure onDeviceFound;
    Closure onDevicePrepared;
    Closure onClockSet;

    int foundStatus = RecorderNotFound;
    bool prepared = false;
    QString serialNumber;
    int measurementCount = 0; // -1 when an HW2 recorder's list could not be read
    int batteryLevel = 0;
    int usageSeconds = 0;         // HW2 only: total usage in seconds
    int lifetimeMeasurements = 0; // HW2 only: measurements over the recorder's life
};
