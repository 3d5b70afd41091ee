// The recorder searches over the real driver libraries and simulated recorders of both
// generations.
#include "recorders/NewHartwatchDevice.h"
#include "recorders/reading/FirstGenerationSearch.h"
#include "recorders/reading/Hw2Detection.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "testsupport/SearchOnlyReaders.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Retry pauses pass at once.
class NoPauses : public Sleeper {
public:
    void sleepMs(int) override {}
};

struct HmoorCase {
    const char* name;
    std::optional<hmoorsim::RecorderState> recorder; // none: no port to find
    hmoorsim::Faults faults;
    DeviceSearchOutcome outcome;
    QString serial;
    int logCount;
};

// Differs from twoLogs() in its measurements alone, so the serial stays the same and an empty
// recorder must still report it.
hmoorsim::RecorderState emptyRecorder() {
    hmoorsim::RecorderState state = SimulatedHmoorRecorder::twoLogs();
    state.measurements.clear();
    return state;
}

// Makes the recorder leave one command unanswered, while the others work as usual.
hmoorsim::Faults ignoring(const std::string& command) {
    hmoorsim::Faults faults;
    faults.ignoredCommands = {command};
    return faults;
}

// An empty recorder is a success with its own outcome and still yields the serial. Unreadable
// settings end in SearchFailed with neither serial nor count, although the recorder holds two
// logs.
TEST(FirstGenerationSearchOverDriverTest, OutcomeAndSettingsOfTheRecorderFound) {
    const HmoorCase cases[] = {
        {"two logs", SimulatedHmoorRecorder::twoLogs(), {}, MeasurementsFound, QStringLiteral("HV004711"), 2},
        {"no logs", emptyRecorder(), {}, NoMeasurements, QStringLiteral("HV004711"), 0},
        {"settings unreadable", SimulatedHmoorRecorder::twoLogs(), ignoring("CG2"), SearchFailed, QString(),
         0},
        {"no recorder", std::nullopt, {}, NoDeviceFound, QString(), 0},
    };
    for (const HmoorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SimulatedHmoorRecorder> sim;
        if (c.recorder) {
            // The simulator and its faults must be in place before startSearch, or the search
            // could meet a recorder that still answers everything.
            sim.emplace(*c.recorder);
            sim->recorder.setFaults(c.faults);
        } else {
            // The environment belongs to the whole process, so a port list left there by an
            // earlier step would otherwise reach the driver.
            unsetenv("HMOORDRV_PORTS");
        }
        // Declared before the search that is given a reference to it, so it is destroyed after the
        // search.
        NoPauses sleeper;
        reading::FirstGenerationSearch search(hmoorDriver(), sleeper);
        // Collects every call instead of the last, so a second outcome arriving before the check
        // shows up as a mismatch.
        std::vector<DeviceSearchOutcome> outcomes;
        search.startSearch([&](DeviceSearchOutcome outcome) { outcomes.push_back(outcome); });
        // startSearch returns while the search is still running; the outcome comes through the
        // callback.
        EXPECT_TRUE(search.searching());
        // Stops the test on a timeout, since the getters below mean nothing before the outcome is
        // in.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !outcomes.empty(); }));
        EXPECT_FALSE(search.searching());
        EXPECT_EQ(outcomes, std::vector<DeviceSearchOutcome>{c.outcome});
        EXPECT_EQ(search.serial(), c.serial);
        EXPECT_EQ(search.logCount(), c.logCount);
        EXPECT_NE(search.reader(), nullptr); // kept for the read
        if (sim) {
            // rfind with position 0 returns 0 exactly when the text begins with "CS": "CG2" gives
            // npos and passes. A search may read from the recorder but must leave its settings as
            // they are.
            for (const std::string& command : sim->recorder.commandTexts())
                EXPECT_NE(command.rfind("CS", 0), 0u) << "the search wrote " << command;
        }
    }
}

// Runs with the search's own default driver and sleeper. The zone comes out as text with its sign
// and four digits.
TEST(FirstGenerationSearchOverDriverTest, TimeZoneOfTheRecorderIsKept) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    reading::FirstGenerationSearch search;
    bool done = false;
    search.startSearch([&](DeviceSearchOutcome) { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_EQ(search.timeZone(), QStringLiteral("+0200"));
}

// A refused command is distinct from one the recorder stalls on; the cases below use one of each,
// at different steps of the detection.
hw2sim::Faults refusing(std::uint8_t command) {
    hw2sim::Faults faults;
    faults.refuse = {command};
    return faults;
}

hw2sim::Faults stallingOn(std::uint8_t command) {
    hw2sim::Faults faults;
    faults.stallOn = command;
    return faults;
}

// The order of the steps shows in what survives a failure. The device count is known before the
// status is asked, so a refused status still leaves 1; the serial is known before the list is
// asked, so an unanswered list still leaves the serial. With two recorders the outcome is
// MeasurementsFound without a serial, as no single one was chosen.
TEST(Hw2DetectionOverDriverTest, OutcomeFollowsCountStatusAndMeasurementList) {
    struct Case {
        const char* name;
        int recorders;
        std::vector<std::uint32_t> measurements;
        hw2sim::Faults faults;
        DeviceSearchOutcome outcome;
        QString serial;
        int deviceCount;
    };
    const Case cases[] = {
        {"none", 0, {}, {}, NoDeviceFound, QString(), 0},
        {"one with logs", 1, {1001, 1002}, {}, MeasurementsFound, QStringLiteral("HW00000000A0"), 1},
        {"one empty", 1, {}, {}, NoMeasurements, QStringLiteral("HW00000000A0"), 1},
        {"status refused", 1, {1001}, refusing('f'), SearchFailed, QString(), 1},
        {"list unanswered", 1, {1001}, stallingOn(0x81), SearchFailed, QStringLiteral("HW00000000A0"), 1},
        {"two", 2, {1001}, {}, MeasurementsFound, QString(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHw2Recorders sim;
        std::vector<std::shared_ptr<hw2sim::Recorder>> recorders;
        for (int i = 0; i < c.recorders; ++i) {
            // Gives each recorder its own serial: index 0 becomes HW00000000A0, index 1
            // HW00000000A1.
            recorders.push_back(sim.addRecorder("HW00000000A" + std::to_string(i), c.measurements));
            recorders.back()->setFaults(c.faults);
        }
        NewHartwatchDevice device;
        // Unlike the first generation's search, this one returns its result directly, so there is
        // nothing to wait for.
        const reading::Hw2Detection detection = reading::detectHw2Device(device);
        EXPECT_EQ(detection.outcome, c.outcome);
        EXPECT_EQ(detection.facts.serial, c.serial);
        EXPECT_EQ(detection.facts.deviceCount, c.deviceCount);
        // The version is checked where exactly one recorder was asked successfully; the other
        // cases make no promise about it.
        if (c.outcome == MeasurementsFound && c.recorders == 1) {
            EXPECT_EQ(detection.facts.majorVersion, 1);
            EXPECT_EQ(detection.facts.minorVersion, 25);
        }
        // Several recorders are counted, none of them is asked anything.
        if (c.recorders > 1) {
            for (const auto& recorder : recorders)
                EXPECT_TRUE(recorder->received().empty());
        }
    }
}

// Both searches through the facade: the closure comes later, on the event loop.
TEST(FacadeOverDriversTest, FindsEachGenerationThroughItsReader) {
    SimulatedHmoorRecorder hmoor(SimulatedHmoorRecorder::twoLogs());
    SimulatedHw2Recorders hw2;
    hw2.addRecorder("HW1234ABCDEF", {1001});
    testsupport::FirstGenerationSearchReader first;
    testsupport::Hw2DetectionReader second;
    // The facade receives addresses of the two readers, so they are declared first and outlive it.
    // The third pointer stays null because this test searches and never reads.
    TIbiDeviceReader reader({&first, &second, nullptr, &reading::uiThreadDispatcher()});
    int completions = 0;
    reader.OnSearchComplete = [&] { ++completions; };

    reader.findHavelmoorDevice();
    // Completion must not happen inside the call, so a caller can finish its own work before
    // OnSearchComplete runs.
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(reader.searchOutcome, MeasurementsFound);
    EXPECT_EQ(reader.getDeviceSerial(), QStringLiteral("HV004711"));
    EXPECT_EQ(reader.getDeviceTypeName(), QStringLiteral("Havelmoor Hartwatch"));

    // The same facade searches again, and its answers must now be those of the second generation,
    // with nothing left of the first recorder's serial.
    reader.findNewHavelmoorDevice();
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions == 2; }));
    EXPECT_EQ(reader.searchOutcome, MeasurementsFound);
    EXPECT_EQ(reader.getDeviceSerial(), QStringLiteral("HW1234ABCDEF"));
    EXPECT_EQ(reader.getDeviceMajorVersion(), 1);
    EXPECT_EQ(reader.getDeviceCount(), 1);
}

} // namespace
