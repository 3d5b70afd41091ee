/*
 * Tests the recorder side of the preparation without a window: findDevice fills the preparator's
 * public fields, and prepareDevice then sets the clock and erases the recorder that was found.
 * Both report their end through closures, which a small wrapper writes to a list so that tests can
 * wait for them and compare their order. A search has to come before a preparation, because the
 * preparation is tied to the serial number the search read.
 */
#include "workflows/preparation/DevicePreparator.h"

#include "recorders/NewHartwatchRecords.h"
#include "shell/common/TCommon.h"
#include "testsupport/RecordingSleeper.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A preparator whose closures record their order.
struct RecordedPreparator {
    // The closures capture this, so the wrapper must stay where it was built and not be copied or
    // moved.
    RecordedPreparator() {
        preparator.onDeviceFound = [this] { events.push_back("found"); };
        preparator.onClockSet = [this] { events.push_back("clock set"); };
        preparator.onDevicePrepared = [this] { events.push_back("prepared"); };
    }

    // Returns false only if no event arrived within the waiting time. Whether a recorder was found
    // is told by foundStatus, not by this result.
    bool find(int generation, const QString& wanted = QString()) {
        events.clear();
        preparator.findDevice(generation, wanted);
        // The search's end is always posted, never reported inside the call.
        EXPECT_TRUE(events.empty());
        return testsupport::waitUntil([this] { return !events.empty(); });
    }

    // Waits for the event "prepared", which ends every run, successful or not. A "clock set" may
    // come before it, so waiting for just any event would return too early.
    bool prepare(TDateTime now) {
        events.clear();
        preparator.prepareDevice(now);
        return testsupport::waitUntil([this] { return !events.empty() && events.back() == "prepared"; });
    }

    // Declared before the preparator, whose constructor is given it.
    RecordingSleeper sleeper;
    DevicePreparator preparator{hw2Driver(), hmoorDriver(), sleeper};
    std::vector<std::string> events;
};

constexpr int hw2 = RecorderPreparation::secondGeneration;
constexpr int automatic = RecorderPreparation::automaticGeneration;

TEST(DevicePreparatorTest, Hw2SearchChoosesByName) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000001", {1001});
    auto second = sim.addRecorder("HW0000000002", {2001, 2002});
    // Only the second recorder gets these values, so reading them back below proves that they come
    // from the recorder that was named and not from the first.
    hw2sim::StatusFields status = second->status();
    status.batteryLevel = 94;
    status.usageSeconds = 5400;
    status.lifetimeMeasurements = 31;
    second->setStatus(status);

    // An empty name accepts the first recorder, while a given one must match exactly, including
    // its letter case. When nothing is found the serial is empty and the index 0, so an index of 0
    // alone does not mean a hit.
    const struct {
        const char* name;
        const char* wanted;
        int foundStatus;
        const char* serial;
        int index;
    } cases[] = {
        {"any recorder: the first", "", RecorderPreparation::RecorderFound, "HW0000000001", 0},
        {"named: the second", "HW0000000002", RecorderPreparation::RecorderFound, "HW0000000002", 1},
        {"another letter case does not match", "hw0000000002", RecorderPreparation::RecorderNotFound, "", 0},
        {"a serial nobody has", "HW0000000077", RecorderPreparation::RecorderNotFound, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new preparator for each case keeps the fields of one search from showing up in the
        // next.
        RecordedPreparator p;
        ASSERT_TRUE(p.find(hw2, QString::fromLatin1(c.wanted)));
        EXPECT_EQ(p.preparator.foundStatus, c.foundStatus);
        EXPECT_EQ(p.preparator.serialNumber, c.serial);
        EXPECT_EQ(p.preparator.deviceIndex, c.index);
    }

    RecordedPreparator named;
    ASSERT_TRUE(named.find(hw2, "HW0000000002"));
    // Two, because the recorder was added with the measurements 2001 and 2002.
    EXPECT_EQ(named.preparator.measurementCount, 2);
    EXPECT_EQ(named.preparator.batteryLevel, 94);
    EXPECT_EQ(named.preparator.usageSeconds, 5400);
    EXPECT_EQ(named.preparator.lifetimeMeasurements, 31);
}

// The recorder is there but its list never ends, which has to be told apart from no recorder at
// all. The count of -1 stands for unknown, since 0 would claim that the recorder is empty.
TEST(DevicePreparatorTest, Hw2ListUnreadableIsARecorderError) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000001", {1001});
    hw2sim::Faults faults;
    faults.endlessList = true;
    recorder->setFaults(faults);
    RecordedPreparator p;
    ASSERT_TRUE(p.find(hw2));
    EXPECT_EQ(p.preparator.foundStatus, RecorderPreparation::RecorderError);
    EXPECT_EQ(p.preparator.measurementCount, -1);
}

TEST(DevicePreparatorTest, NothingConnected) {
    SimulatedHw2Recorders sim;
    RecordedPreparator p;
    ASSERT_TRUE(p.find(automatic));
    EXPECT_EQ(p.preparator.foundStatus, RecorderPreparation::RecorderNotFound);
}

// The clock comes first: "clock set" is reported before "prepared", and by then the measurements
// are gone.
TEST(DevicePreparatorTest, Hw2PreparationSetsTheClockThenErases) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000001", {1001, 1002});
    RecordedPreparator p;
    ASSERT_TRUE(p.find(automatic));
    ASSERT_EQ(p.preparator.foundStatus, RecorderPreparation::RecorderFound);
    // A time in whole seconds, so that it can be compared for equality with what the recorder
    // stores.
    const TDateTime now = TDateTime::encode(2026, 12, 14, 9, 30, 15);
    ASSERT_TRUE(p.prepare(now));
    EXPECT_EQ(p.events, (std::vector<std::string>{"clock set", "prepared"}));
    EXPECT_TRUE(p.preparator.prepared);
    EXPECT_TRUE(recorder->measurements().empty());
    EXPECT_EQ(clockToDateTime(recorder->clock()), now);
}

// The search found the recorder at index 0. After it is unplugged the other one moves to that
// position, so the index alone would lead to the wrong recorder and the serial number has to be
// checked again.
TEST(DevicePreparatorTest, Hw2RecorderChangedAfterTheSearchIsNotErased) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000001", {1001});
    auto other = sim.addRecorder("HW0000000002", {2001});
    RecordedPreparator p;
    ASSERT_TRUE(p.find(hw2));
    ASSERT_EQ(p.preparator.serialNumber, "HW0000000001");

    // The recorder that was read is unplugged; another now answers at its position and keeps its
    // clock too.
    sim.unplug("HW0000000001");
    // Read before the attempt, to have something to compare with afterwards.
    const auto othersClock = clockToDateTime(other->clock());
    // True only means that the run came to its end. The missing "clock set" and the false prepared
    // flag show that it was refused.
    ASSERT_TRUE(p.prepare(common().now()));
    EXPECT_EQ(p.events, std::vector<std::string>{"prepared"});
    EXPECT_FALSE(p.preparator.prepared);
    EXPECT_EQ(other->measurements().size(), 1u);
    EXPECT_EQ(clockToDateTime(other->clock()), othersClock);

    // Nothing answers at all: the clock is not set either.
    sim.unplug("HW0000000002");
    ASSERT_TRUE(p.prepare(common().now()));
    EXPECT_EQ(p.events, std::vector<std::string>{"prepared"});
    EXPECT_FALSE(p.preparator.prepared);
}

// Both kinds are connected and the automatic search takes the first-generation one. The HW2
// recorder must keep its measurement through the whole run.
TEST(DevicePreparatorTest, FirstGenerationComesFirst) {
    SimulatedHw2Recorders hw2Sim;
    auto hw2Recorder = hw2Sim.addRecorder("HW0000000001", {1001});
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    RecordedPreparator p;
    ASSERT_TRUE(p.find(automatic));
    EXPECT_EQ(p.preparator.foundStatus, RecorderPreparation::RecorderFound);
    EXPECT_EQ(p.preparator.serialNumber, "HV004711");
    EXPECT_EQ(p.preparator.measurementCount, 2);
    EXPECT_EQ(p.preparator.batteryLevel, 87);
    // Usage time and lifetime count are 0 after a search that found a first-generation recorder.
    EXPECT_EQ(p.preparator.usageSeconds, 0);
    EXPECT_EQ(p.preparator.lifetimeMeasurements, 0);

    const TDateTime now = TDateTime::encode(2026, 12, 14, 9, 30, 15);
    ASSERT_TRUE(p.prepare(now));
    EXPECT_EQ(p.events, (std::vector<std::string>{"clock set", "prepared"}));
    EXPECT_TRUE(p.preparator.prepared);
    EXPECT_TRUE(sim.recorder.state().measurements.empty());
    const hmoorsim::ClockFields clock = sim.recorder.state().clock;
    // Second, minute, hour, day, month, weekday, year.
    EXPECT_EQ(clock[1], 30);
    EXPECT_EQ(clock[2], 9);
    EXPECT_EQ(clock[3], 14);
    EXPECT_EQ(clock[4], 12);
    EXPECT_EQ(clock[6], 26);
    EXPECT_EQ(hw2Recorder->measurements().size(), 1u);
}

TEST(DevicePreparatorTest, FirstGenerationRecorderChangedAfterTheSearchIsNotErased) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    RecordedPreparator p;
    ASSERT_TRUE(p.find(automatic));
    ASSERT_EQ(p.preparator.serialNumber, "HV004711");
    // Only the serial number differs from the recorder that was found, 4712 instead of 4711. Name,
    // clock and measurements stay alike, so nothing else can give the swap away.
    hmoorsim::RecorderState swapped = sim.recorder.state();
    swapped.serialNumber = 4712;
    sim.recorder.setState(swapped);
    ASSERT_TRUE(p.prepare(common().now()));
    EXPECT_FALSE(p.preparator.prepared);
    EXPECT_EQ(sim.recorder.state().measurements.size(), 2u);
    // Stronger than counting the measurements: the clock and settings were not written either.
    EXPECT_TRUE(sim.writes().empty());
}

} // namespace
