#pragma once

#include "simulators/hmoor/PtyRecorder.h"
#include "simulators/hw2/Simulator.h"

#ifdef ZEREDIRA_HW2_OVER_USB
#include "recorders/Hw2Api.h"
#include "testsupport/EmulatedUsbRecorders.h"
#include "testsupport/Waiting.h"
#endif

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Simulated HW2 recorders that the linked HW2Driver reaches through its simulator socket, or, in a
// suite built with ZEREDIRA_HW2_OVER_USB (run with umockdev's preload library), over the real libusb
// on the process's emulated USB bus.
class SimulatedHw2Recorders {
public:
    SimulatedHw2Recorders() {
#ifdef ZEREDIRA_HW2_OVER_USB
        unsetenv("HW2_SIMULATOR_SOCKET");
#else
        EXPECT_TRUE(folder_.isValid());
        EXPECT_TRUE(simulator.start(folder_.filePath("hw2.sock").toStdString()));
        setenv("HW2_SIMULATOR_SOCKET", simulator.socketPath().c_str(), 1);
#endif
    }
    ~SimulatedHw2Recorders() {
#ifdef ZEREDIRA_HW2_OVER_USB
        usb_.unplugAll();
        EXPECT_TRUE(testsupport::waitUntil([] { return hw2Driver().getDeviceCount() == 0; }));
#else
        unsetenv("HW2_SIMULATOR_SOCKET");
        simulator.stop();
#endif
    }

    // A recorder without measurements, plugged in; over USB, once the driver lists it.
    std::shared_ptr<hw2sim::Recorder> plugIn(const std::string& id) {
        auto recorder = simulator.addRecorder(id);
#ifdef ZEREDIRA_HW2_OVER_USB
        usb_.plugIn(recorder);
        const int plugged = static_cast<int>(simulator.recorders().size());
        EXPECT_TRUE(testsupport::waitUntil([&] { return hw2Driver().getDeviceCount() == plugged; }));
#endif
        return recorder;
    }

    // Unplugs it; over USB, once the driver no longer lists it.
    void unplug(const std::string& id) {
        simulator.removeRecorder(id);
#ifdef ZEREDIRA_HW2_OVER_USB
        usb_.unplug(id);
        const int plugged = static_cast<int>(simulator.recorders().size());
        EXPECT_TRUE(testsupport::waitUntil([&] { return hw2Driver().getDeviceCount() == plugged; }));
#endif
    }

    // A recorder with measurements of the given ids, alternately 14-bit and 8-bit samples.
    std::shared_ptr<hw2sim::Recorder>
    addRecorder(const std::string& id, std::vector<std::uint32_t> measurementIds, int beats = 120) {
        auto recorder = plugIn(id);
        bool fourteenBit = true;
        for (std::uint32_t measurementId : measurementIds) {
            hw2sim::RecordingPlan plan;
            plan.beats = beats;
            plan.fourteenBit = fourteenBit;
            fourteenBit = !fourteenBit;
            recorder->addMeasurement(hw2sim::makeMeasurement(measurementId, plan));
        }
        return recorder;
    }

#ifdef ZEREDIRA_HW2_OVER_USB
private:
    // First: the bus must exist before the driver's first call.
    testsupport::EmulatedUsbRecorders& usb_ = testsupport::EmulatedUsbRecorders::ofThisProcess();

public:
#endif
    hw2sim::Simulator simulator;

private:
    QTemporaryDir folder_;
};

// The HW2 command bytes tests silence a recorder at or look for.
namespace hw2command {
inline constexpr std::uint8_t readSettings = 'h';
inline constexpr std::uint8_t erase = 'I';
inline constexpr std::uint8_t listFirst = 0x81;
inline constexpr std::uint8_t listNext = 0x83;
inline constexpr std::uint8_t readData = '5';
} // namespace hw2command

// From this command on the recorder answers nothing in that connection, as one gone silent.
inline void silenceFrom(hw2sim::Recorder& recorder, std::uint8_t command) {
    hw2sim::Faults faults = recorder.faults();
    faults.stallOn = command;
    recorder.setFaults(faults);
}

// From now on the recorder answers each command half a second late and its list never ends: a
// read of its list holds the driver (every answer well within its time-out) for minutes, longer
// than any test waits for anything.
inline void holdInItsList(hw2sim::Recorder& recorder) {
    hw2sim::Faults faults = recorder.faults();
    faults.answerDelayMs = 500;
    faults.endlessList = true;
    recorder.setFaults(faults);
}

// Whether the recorder has received the command.
inline bool hasReceived(const hw2sim::Recorder& recorder, std::uint8_t command) {
    for (const hw2sim::Packet& packet : recorder.received()) {
        if (packet[0] == command)
            return true;
    }
    return false;
}

// A simulated first-generation recorder on a pseudo-terminal, named to hmoordrv's discovery.
class SimulatedHmoorRecorder {
public:
    explicit SimulatedHmoorRecorder(const hmoorsim::RecorderState& state) : recorder(state) {
        setenv("HMOORDRV_PORTS", recorder.portPath().c_str(), 1);
    }
    ~SimulatedHmoorRecorder() { unsetenv("HMOORDRV_PORTS"); }

    // A measurement of 2014-03-05 from 09:02 with these RR intervals.
    static hmoorsim::Measurement measurement(const std::vector<std::uint16_t>& rr, int minute = 2) {
        hmoorsim::Measurement m;
        m.start = {0, minute, 9, 5, 3, 3, 14};
        m.end = {0, minute + 10, 9, 5, 3, 3, 14};
        m.data = hmoorsim::rrData(rr);
        return m;
    }

    // Serial 4711 with two logs: 800, 0, 0, 790 from 09:02 and 600, 610, 620 from 09:30.
    static hmoorsim::RecorderState twoLogs() {
        hmoorsim::RecorderState state;
        state.serialNumber = 4711;
        state.measurements = {measurement({800, 0, 0, 790}), measurement({600, 610, 620}, 30)};
        return state;
    }

    // Another recorder to plug in at twoLogs' place: serial 4712, its own name and zone, its clock
    // at 15 Mar 2024 10:30, two logs.
    static hmoorsim::RecorderState anotherWithTwoLogs() {
        hmoorsim::RecorderState state = twoLogs();
        state.serialNumber = 4712;
        state.userName = "Other Person";
        state.timeZone = "-0300";
        state.clock = {0, 30, 10, 15, 3, 5, 24}; // second, minute, hour, day, month, weekday, year
        return state;
    }

    // Whether the recorder holds this state's name, zone, settings, clock and logs: nothing was
    // written to it or erased.
    bool holds(const hmoorsim::RecorderState& state) const {
        const hmoorsim::RecorderState now = recorder.state();
        return now.serialNumber == state.serialNumber && now.userName == state.userName &&
               now.timeZone == state.timeZone && now.integers == state.integers && now.clock == state.clock &&
               now.measurements.size() == state.measurements.size();
    }

    // The commands that change the recorder, in order: settings writes (CS...) and erases.
    std::vector<std::string> writes() const {
        std::vector<std::string> changes;
        for (const std::string& command : recorder.commandTexts()) {
            if (command.rfind("CS", 0) == 0 || command == "CGERASE")
                changes.push_back(command);
        }
        return changes;
    }

    hmoorsim::PtyRecorder recorder;
};
