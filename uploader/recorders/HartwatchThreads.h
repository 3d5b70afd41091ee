#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/DeviceSearchOutcome.h"
#include "recorders/HartwatchDevice.h"

#include <functional>
#include <memory>
#include <vector>

// Workers over the first-generation recorder. Each is created idle, given its inputs, started
// once, polled through state() (1 running, 2 done, 3 failed) and freed by its owner; closures run
// on the user-interface thread while the worker waits. The program's end request stops each
// before its next step; one blocked in the driver is left to end with the program.

// The driver calls, and as a worker the reading of logs 1 ... logCount. One failed log ends the
// run in state 3 with no logs. Freeing it deletes its logs.
class THartwatchReader : public vcl::Thread, public HartwatchDevice {
public:
    explicit THartwatchReader(HmoorApi& api = hmoorDriver(), Sleeper& sleeper = systemSleeper());
    ~THartwatchReader() override;

    void clearLogs();

    int logCount = 0;
    std::vector<std::unique_ptr<HartwatchLog>> logs;

protected:
    void Execute() override;
};

// The recorder search: find the recorder, read its settings, let the closure look at them and
// ask for them to be written back. Ends in state 2; the result is in outcome.
class THartwatchHelper : public vcl::Thread {
public:
    using SettingsRead = std::function<void(HartwatchSettings& settings, bool* writeBack)>;

    THartwatchHelper();
    ~THartwatchHelper() override;

    HartwatchDevice* reader = nullptr; // not owned
    HartwatchSettings settings;
    DeviceSearchOutcome outcome = SearchFailed;
    bool writeBack = false;
    SettingsRead OnSettingsRead;

protected:
    void Execute() override;
};

// Only the search.
class THartwatchReaderFinder : public vcl::Thread {
public:
    THartwatchReaderFinder();
    ~THartwatchReaderFinder() override;

    HartwatchDevice* reader = nullptr; // not owned
    bool found = false;

protected:
    void Execute() override;
};

// Writes settings and/or erases the recorder, reading the settings back after each to see that
// it answers. result is true when every step succeeded; with both steps the closure runs
// between the write and the erase. With expectedSerial set, nothing is written or erased unless
// the recorder answering carries that serial, before the write and again before the erase
// (wrongRecorder tells a different one). Ends in state 2.
class THartwatchReaderWriter : public vcl::Thread {
public:
    using SettingsWritten = std::function<void(THartwatchReaderWriter* writer)>;

    THartwatchReaderWriter();
    ~THartwatchReaderWriter() override;

    HartwatchDevice* reader = nullptr; // not owned
    HartwatchSettings settings;
    bool write = false;
    bool erase = false;
    QString expectedSerial;
    bool result = false;
    bool wrongRecorder = false;
    SettingsWritten OnSettingsWritten;

protected:
    void Execute() override;

private:
    bool isExpectedRecorder(const HartwatchSettings& current) const;
};
