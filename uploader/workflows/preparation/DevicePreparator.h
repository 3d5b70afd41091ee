#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/HartwatchRecords.h"
#include "recorders/HmoorApi.h"
#include "recorders/Hw2Api.h"
#include "recorders/Sleeper.h"
#include "workflows/preparation/RecorderPreparation.h"

#include <memory>

class THartwatchReader;
class THartwatchReaderFinder;
class THartwatchReaderWriter;
class TNewHartwatchEraser;
class TNewHartwatchReader;
namespace vcl {
class Timer;
}

// Device preparation: finds the connected recorder of either generation, reports its serial,
// measurements and battery, then sets its clock and erases it. The first generation's search and
// write run on worker threads polled every second; the HW2 clock and erase run on a worker, the
// HW2 search directly on the calling (user-interface) thread. Every erase goes only to the recorder that was
// read: the HW2 driver position must still carry the serial, and the first-generation recorder must answer
// with it.
class DevicePreparator : public RecorderPreparation {
public:
    static constexpr int pollIntervalMs = 1000;

    explicit DevicePreparator(Hw2Api& hw2 = hw2Driver(), HmoorApi& hmoor = hmoorDriver(),
                              Sleeper& sleeper = systemSleeper());
    ~DevicePreparator() override;
    DevicePreparator(const DevicePreparator&) = delete;
    DevicePreparator& operator=(const DevicePreparator&) = delete;

    void findDevice(int generation, const QString& wantedDeviceName) override;
    void prepareDevice(TDateTime now) override;
    // Zeroes the numbers and frees the readers and workers of the last search.
    void reset();

    int deviceIndex = 0;
    HartwatchSettings settings;

private:
    void searchSecondGeneration();
    void prepareSecondGeneration(TDateTime now);
    int checkSecondGenerationDevice(int index, const QString& wantedName);
    void onFinderTimer();
    void onWriterTimer();
    // Runs the closure (as it then is) on the user-interface thread after the current handler,
    // unless this preparator has gone by then.
    void post(Closure RecorderPreparation::*closure);

    Hw2Api& hw2_;
    HmoorApi& hmoor_;
    Sleeper& sleeper_;
    // Workers and the driver objects they use are kept, not freed, when the program ends under
    // them (vcl::ThreadPtr).
    vcl::ThreadPtr<TNewHartwatchReader> newReader_;
    vcl::ThreadPtr<THartwatchReader> reader_;
    vcl::ThreadPtr<THartwatchReaderFinder> finder_;
    vcl::ThreadPtr<THartwatchReaderWriter> writer_;
    vcl::ThreadPtr<TNewHartwatchEraser> eraser_;
    std::unique_ptr<vcl::Timer> timer_;
    TDateTime now_;
    int generation_ = automaticGeneration;
    QString wantedDeviceName_;
    std::shared_ptr<DevicePreparator*> self_;
};
