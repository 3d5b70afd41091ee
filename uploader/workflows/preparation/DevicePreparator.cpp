/*
 * Finds a connected recorder, then sets its clock and erases it, announcing each outcome through a
 * posted closure. findDevice clears the previous search and tries a first-generation worker,
 * turning to the HW2 driver when that finds nothing or when the second generation was asked for.
 * The reader left behind by the search decides which way prepareDevice goes, so a search has to
 * come first. One timer serves both first-generation workers, while the HW2 eraser reports its own
 * end.
 */
#include "workflows/preparation/DevicePreparator.h"

#include "platform/vcl/Timer.h"
#include "recorders/HartwatchThreads.h"
#include "recorders/NewHartwatchThreads.h"
#include "webservice/TDelayedEvent.h"

// self_ holds the address of this object, and callbacks keep just a weak pointer to it. Once the
// preparator is destroyed their lock fails and they do nothing.
DevicePreparator::DevicePreparator(Hw2Api& hw2, HmoorApi& hmoor, Sleeper& sleeper)
    : hw2_(hw2), hmoor_(hmoor), sleeper_(sleeper),
      timer_(std::make_unique<vcl::Timer>(nullptr, pollIntervalMs)),
      self_(std::make_shared<DevicePreparator*>(this)) {
    timer_->setEnabled(false);
}

// The timer goes first, so no tick can reach a worker that is being freed.
DevicePreparator::~DevicePreparator() {
    timer_.reset();
    reset();
}

// Leaves foundStatus, prepared and serialNumber alone; findDevice sets those itself.
void DevicePreparator::reset() {
    measurementCount = 0;
    batteryLevel = 0;
    usageSeconds = 0;
    lifetimeMeasurements = 0;
    eraser_.reset();
    newReader_.reset();
    // The workers point at the reader: they go first.
    finder_.reset();
    writer_.reset();
    reader_.reset();
}

void DevicePreparator::post(Closure RecorderPreparation::*closure) {
    auto* event = new TDelayedEvent(true);
    event->OnEvent = [self = std::weak_ptr<DevicePreparator*>(self_), closure](QObject*) {
        const auto alive = self.lock();
        if (!alive)
            return;
        // A closure that nobody has set is skipped.
        if (const Closure& run = (**alive).*closure)
            run();
    };
    event->start();
}

void DevicePreparator::findDevice(int generation, const QString& wantedDeviceName) {
    generation_ = generation;
    wantedDeviceName_ = wantedDeviceName;
    timer_->setEnabled(false);
    reset();
    foundStatus = RecorderNotFound;
    prepared = false;
    serialNumber.clear();
    // Only an explicit request for the second generation skips the first-generation search.
    if (generation == secondGeneration) {
        searchSecondGeneration();
        return;
    }
    reader_.reset(new THartwatchReader(hmoor_, sleeper_));
    finder_.reset(new THartwatchReaderFinder());
    finder_->reader = reader_.get();
    finder_->start();
    timer_->OnTimer = [this](QObject*) { onFinderTimer(); };
    timer_->setEnabled(true);
}

// A tick that comes before the worker is done returns with the timer still running, so the next
// one checks again.
void DevicePreparator::onFinderTimer() {
    if (!finder_ || finder_->state() != vcl::Thread::Done)
        return;
    timer_->setEnabled(false);
    if (!finder_->found) {
        searchSecondGeneration();
        return;
    }
    // The worker has finished with the reader by now, so it can be used from this handler. If the
    // read fails, serialNumber stays empty, as findDevice left it.
    if (reader_->readSettings(settings)) {
        serialNumber = settings.serial;
        measurementCount = settings.logCount;
        batteryLevel = settings.batteryLevel;
        foundStatus = RecorderFound;
    } else {
        foundStatus = RecorderError;
    }
    post(&RecorderPreparation::onDeviceFound);
}

void DevicePreparator::searchSecondGeneration() {
    // This reader stays set after the search and is what sends prepareDevice down the
    // second-generation path.
    newReader_.reset(new TNewHartwatchReader(hw2_));
    const int count = newReader_->getDeviceCount();
    if (count < 1) {
        foundStatus = RecorderNotFound;
    } else if (wantedDeviceName_.isEmpty()) {
        // Without a wanted name only the first position is looked at, and an error there is
        // reported as an error.
        foundStatus = checkSecondGenerationDevice(0, QString());
        deviceIndex = 0;
    } else {
        foundStatus = RecorderNotFound;
        // A position that cannot be read does not end the search. If no position matches, the
        // result is RecorderNotFound, even when some of them gave errors.
        for (int i = 0; i < count; ++i) {
            if (checkSecondGenerationDevice(i, wantedDeviceName_) == RecorderFound) {
                foundStatus = RecorderFound;
                deviceIndex = i;
                break;
            }
        }
    }
    post(&RecorderPreparation::onDeviceFound);
}

// The serial is compared before the measurements are counted, so a recorder that is not wanted
// leaves the fields unchanged. Serial, battery and usage are stored only after both reads have
// succeeded.
int DevicePreparator::checkSecondGenerationDevice(int index, const QString& wantedName) {
    NewHartwatchInfo info;
    if (!newReader_->getDeviceStatus(index, info))
        return RecorderError;
    if (!wantedName.isEmpty() && wantedName != info.serial)
        return RecorderNotFound;
    measurementCount = newReader_->getMeasurementCount(index);
    if (measurementCount < 0)
        return RecorderError;
    serialNumber = info.serial;
    batteryLevel = info.batteryLevel;
    usageSeconds = static_cast<int>(info.usageSeconds);
    lifetimeMeasurements = info.lifetimeMeasurements;
    return RecorderFound;
}

void DevicePreparator::prepareDevice(TDateTime now) {
    now_ = now;
    prepared = false;
    if (newReader_) {
        prepareSecondGeneration(now);
        return;
    }
    // With no reader from a search there is nothing to prepare; the caller is still told, with
    // prepared left false.
    if (!reader_) {
        post(&RecorderPreparation::onDevicePrepared);
        return;
    }
    // Just the clock is changed; the other settings go back as the search read them.
    settings.clock = now;
    writer_.reset(new THartwatchReaderWriter());
    writer_->reader = reader_.get();
    writer_->settings = settings;
    writer_->write = true;
    writer_->erase = true;
    writer_->expectedSerial = serialNumber;
    writer_->OnSettingsWritten = [self = std::weak_ptr<DevicePreparator*>(self_)](THartwatchReaderWriter*) {
        if (const auto alive = self.lock(); alive && (**alive).onClockSet)
            (**alive).onClockSet();
    };
    writer_->start();
    timer_->OnTimer = [this](QObject*) { onWriterTimer(); };
    timer_->setEnabled(true);
}

// On a worker, as the erase after a read: a recorder that does not answer holds the worker, not
// the window.
void DevicePreparator::prepareSecondGeneration(TDateTime now) {
    eraser_.reset(new TNewHartwatchEraser(hw2_, deviceIndex, serialNumber));
    eraser_->clockFirst = now;
    const std::weak_ptr<DevicePreparator*> self(self_);
    eraser_->OnClockSet = [self] {
        if (const auto alive = self.lock(); alive && (**alive).onClockSet)
            (**alive).onClockSet();
    };
    // Set before start, so the end of the worker cannot be missed. It takes the place of the
    // polling used for the writer, and prepared follows the result of the erase.
    eraser_->OnTerminate = [self, eraser = eraser_.get()] {
        if (const auto alive = self.lock()) {
            (**alive).prepared = eraser->erased;
            (**alive).post(&RecorderPreparation::onDevicePrepared);
        }
    };
    eraser_->start();
}

void DevicePreparator::onWriterTimer() {
    if (!writer_ || writer_->state() != vcl::Thread::Done)
        return;
    timer_->setEnabled(false);
    prepared = writer_->result;
    post(&RecorderPreparation::onDevicePrepared);
}
