#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/NewHartwatchDevice.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Workers over HW2 recorders. Each is created idle, given its inputs, started once, polled
// through state() (1 running, 2 done, 3 failed) and freed by its owner; progress runs on the
// user-interface thread while the worker waits. The program's end request stops each before its
// next driver call, and one blocked in the driver's own wait is left to end with the program
// (vcl::Thread::AtProgramEnd::StopAndLeave).

// The single driver calls, and as a worker the reading of the selected measurements of the
// recorder at deviceIndex, in the order of selectedIds (an id the recorder no longer lists is
// skipped); with expectedSerial set, a recorder there without that serial is not read (state 3). A terminate
// request stops it before the next measurement with state 2 and the logs read so far; a measurement that
// cannot be downloaded ends it in state 3, keeping the logs read before. Freeing it deletes its logs.
class TNewHartwatchReader : public vcl::Thread, public NewHartwatchDevice {
public:
    using ReadProgress = std::function<void(double percent)>;

    explicit TNewHartwatchReader(Hw2Api& api = hw2Driver());
    ~TNewHartwatchReader() override;

    int deviceIndex = 0;
    QString expectedSerial;
    std::vector<std::unique_ptr<NewHartwatchLog>> logs;
    std::vector<std::uint32_t> selectedIds;
    std::atomic<double> progress{0}; // per cent of the selected ids done
    ReadProgress OnReadProgress;

protected:
    void Execute() override;

private:
    void reportProgress(double percent);
    std::unique_ptr<NewHartwatchLog> download(const HW2_MeasurementInfo& info);
};

// Status, settings and measurement list of every connected recorder, one record per driver
// position; a recorder that could not be read has ok false. A stopped pass holds the records
// read so far. Ends in state 2.
class TNewMultiHartwatchReader : public vcl::Thread {
public:
    using Records = std::vector<std::unique_ptr<NewHartwatchMultiInfo>>;

    explicit TNewMultiHartwatchReader(Hw2Api& api = hw2Driver());
    ~TNewMultiHartwatchReader() override;

    // The records once the pass has ended (state 2); none while it runs.
    const Records& infos() const;
    // Hands the ended pass's records over; none while it runs.
    Records takeInfos();

protected:
    void Execute() override;

private:
    bool readRecorder(NewHartwatchDevice& device, NewHartwatchMultiInfo& record) const;

    Hw2Api& api_;
    Records infos_; // the worker's until the state is 2
};

// Sets the clock of each listed recorder to the reference clock and erases it. Each is looked
// for by its serial when its turn comes: one no longer connected is left alone, a refused clock
// leaves it unerased, and a position that holds another recorder by the time of the erase is
// not erased. Each failure is counted, and so is each recorder a stopped run did not reach.
// Ends in state 2.
class TNewMultiHartwatchWriter : public vcl::Thread {
public:
    explicit TNewMultiHartwatchWriter(Hw2Api& api = hw2Driver());
    ~TNewMultiHartwatchWriter() override;

    std::vector<QString> serials;
    int failureCount = 0;

protected:
    void Execute() override;

private:
    Hw2Api& api_;
};

// Erases the recorder at deviceIndex when it still carries expectedSerial, as
// NewHartwatchDevice::deleteAllMeasurements does, so that a recorder that does not answer holds
// this worker for the driver's time-out instead of its caller. With clockFirst the recorder's
// clock is set to it first, only while the position carries expectedSerial (a refused clock
// erases nothing) and OnClockSet then runs on the
// user-interface thread; with readSettingsFirst the recorder's settings are read before the
// erase, to see that it answers. `erased` holds the outcome once the run has ended. Ends in
// state 2.
class TNewHartwatchEraser : public vcl::Thread {
public:
    TNewHartwatchEraser(Hw2Api& api, int deviceIndex, QString expectedSerial);
    ~TNewHartwatchEraser() override;

    std::optional<TDateTime> clockFirst;
    std::function<void()> OnClockSet;
    bool readSettingsFirst = false;
    std::atomic<bool> erased{false};

protected:
    void Execute() override;

private:
    Hw2Api& api_;
    const int deviceIndex_;
    const QString expectedSerial_;
};
