/*
 * Runs the blocking recorder calls on worker threads, leaving results in public fields for the
 * owner to read afterwards. THartwatchReader is itself the device, while the other workers borrow
 * one through a pointer, so that device must outlive them. Each Execute works through its steps in
 * order and gives up at the first that fails.
 */
#include "recorders/HartwatchThreads.h"

THartwatchReader::THartwatchReader(HmoorApi& api, Sleeper& sleeper)
    : vcl::Thread(AtProgramEnd::StopAndLeave), HartwatchDevice(api, sleeper) {}

THartwatchReader::~THartwatchReader() {
    // Waiting here, not in a base destructor, keeps logs and the other members alive until Execute
    // has returned.
    terminate();
    waitFor();
}

void THartwatchReader::clearLogs() {
    logs.clear();
}

void THartwatchReader::Execute() {
    for (int number = 1; number <= logCount; ++number) {
        auto log = std::make_unique<HartwatchLog>();
        log->index = number;
        // The stop request is asked first, so no further log is begun once it is set; one readLog
        // can last several retries.
        if (terminated() || !readLog(*log)) {
            clearLogs();
            setState(Failed);
            return;
        }
        logs.push_back(std::move(log));
    }
}

THartwatchHelper::THartwatchHelper() : vcl::Thread(AtProgramEnd::StopAndLeave) {}

THartwatchHelper::~THartwatchHelper() {
    terminate();
    waitFor();
}

void THartwatchHelper::Execute() {
    if (reader == nullptr || !reader->findDevice()) {
        outcome = NoDeviceFound;
        return;
    }
    if (terminated() || !reader->readSettings(settings)) {
        outcome = SearchFailed;
        return;
    }
    // The closure edits settings in place and may set writeBack. synchronize returns only after it
    // has run, so the step below sees both final values.
    if (OnSettingsRead)
        synchronize([this] { OnSettingsRead(settings, &writeBack); });
    if (writeBack && (terminated() || !reader->writeSettings(settings))) {
        outcome = SearchFailed;
        return;
    }
    outcome = settings.logCount < 1 ? NoMeasurements : MeasurementsFound;
}

THartwatchReaderFinder::THartwatchReaderFinder() : vcl::Thread(AtProgramEnd::StopAndLeave) {}

THartwatchReaderFinder::~THartwatchReaderFinder() {
    terminate();
    waitFor();
}

void THartwatchReaderFinder::Execute() {
    if (reader != nullptr)
        found = reader->findDevice();
}

THartwatchReaderWriter::THartwatchReaderWriter() : vcl::Thread(AtProgramEnd::StopAndLeave) {}

THartwatchReaderWriter::~THartwatchReaderWriter() {
    terminate();
    waitFor();
}

void THartwatchReaderWriter::Execute() {
    // Nothing to do leaves result at whatever it was, false unless the owner changed it.
    if (reader == nullptr || (!write && !erase) || terminated())
        return;
    HartwatchSettings readBack;
    if (!expectedSerial.isEmpty()) {
        if (!reader->readSettings(readBack)) {
            result = false;
            return;
        }
        if (!isExpectedRecorder(readBack)) {
            wrongRecorder = true;
            result = false;
            return;
        }
    }
    // A successful write also refreshes readBack, and the serial comparison ahead of the erase
    // uses this newer copy.
    if (write && (terminated() || !(reader->writeSettings(settings) && reader->readSettings(readBack)))) {
        result = false;
        return;
    }
    if (write && erase && OnSettingsWritten)
        synchronize([this] { OnSettingsWritten(this); });
    if (erase && write && !isExpectedRecorder(readBack)) {
        wrongRecorder = true;
        result = false;
        return;
    }
    // Without an erase this is true, because a failed write has already returned. With one, the
    // order matters: no stop request, then the erase, then a read to see that the recorder still
    // answers.
    result = !erase || (!terminated() && reader->removeMeasurements() && reader->readSettings(readBack));
}

bool THartwatchReaderWriter::isExpectedRecorder(const HartwatchSettings& current) const {
    return expectedSerial.isEmpty() || current.serial == expectedSerial;
}
