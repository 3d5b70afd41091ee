// Loading three simulated HW2 recorders, each holding a day of beats with acceleration, through
// the multi-recorder run, against reading the same logs through the driver alone, one recorder
// after the other. Prints the ratio of the run's time to the driver's and the run's heap peak
// against the peak of reading one recorder.
#include "heap_peak.h"
#include "platform/vcl/UiThread.h"
#include "testsupport/SimulatedRecorders.h"
#include "workflows/multiload/LoadServices.h"
#include "workflows/multiload/MultiLoadRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using namespace multiload;

constexpr int logCount = 10;
constexpr int beatsPerLog = 10800; // ten logs of 800 ms beats: a day
const char* const serials[] = {"HWAAAA000001", "HWBBBB000002", "HWCCCC000003"};

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "multiload_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

HW2_DeviceTime toClock(std::int64_t s) {
    return HW2_DeviceTime{24,
                          std::uint8_t(5 + s / 86400),
                          3,
                          std::uint8_t(s / 3600 % 24),
                          2,
                          std::uint8_t(s % 60),
                          std::uint8_t(s / 60 % 60)};
}

// Ten logs a minute apart, 14-bit acceleration every 20 ms.
void addDayRecorder(SimulatedHw2Recorders& sim, const char* serial) {
    auto recorder = sim.simulator.addRecorder(serial);
    std::int64_t startSeconds = 0;
    for (int i = 0; i < logCount; ++i) {
        hw2sim::RecordingPlan plan;
        plan.beats = beatsPerLog;
        plan.fourteenBit = true;
        hw2sim::Measurement m = hw2sim::makeMeasurement(std::uint32_t(100 + i), plan);
        const std::int64_t lengthSeconds = std::int64_t(beatsPerLog) * 800 / 1000;
        m.start = toClock(startSeconds);
        m.end = toClock(startSeconds + lengthSeconds);
        recorder->addMeasurement(m);
        startSeconds += lengthSeconds + 60;
    }
}

// Every call answers at once, as a service with no delay would.
class InstantServices : public LoadServices {
public:
    bool getMeasurementHeaders(std::int64_t, std::vector<RriHeader*>*, Continuation ok,
                               Continuation) override {
        vcl::postToUiThread(std::move(ok));
        return true;
    }
    bool setSomeDeviceStatistics(const QString*, const int*, const std::int64_t*, Continuation ok,
                                 Continuation) override {
        vcl::postToUiThread(std::move(ok));
        return true;
    }
    bool uploadRriData(const std::int64_t*, const std::int64_t*, const QString*, int, int,
                       const std::vector<IbiDataElement>*, Continuation ok, Continuation) override {
        vcl::postToUiThread(std::move(ok));
        return true;
    }
};

class NeverMerge : public MergeOptions {
public:
    TDateTime mergeTimeLimit() override { return TDateTime::fromMilliseconds(5 * 60 * 1000); }
    int useMergeTool() override { return neverMerge; }
    void setUseMergeTool(int) override {}
};

class QuietView : public LoadView {
public:
    void showCurrentDevice(int, int, const QString&) override {}
    void showOverallProgress(int) override {}
    void showStepProgress(double) override {}
    void showStepMark(LoadStep, StepMark) override {}
    void showDeviceMessage(const QString&, const QString&, MessageKind, int) override {}
    void showServiceError() override {}
    void showCompletion(const QString&) override {}
    MergeAnswer askMerge(TDateTime) override { return {}; }
    void runEnded(RunOutcome result) override {
        outcome = result;
        ended = true;
    }
    RunOutcome outcome = RunOutcome::Aborted;
    bool ended = false;
};

std::vector<SelectedLog> allLogs() {
    std::vector<SelectedLog> logs;
    for (int i = 0; i < logCount; ++i)
        logs.push_back({std::uint32_t(100 + i), TDateTime::encode(2024, 5, 3, 0, 0, 0)});
    return logs;
}

// The driver alone: each recorder's logs, one recorder after the other; the heap peak of one.
double driverReadSeconds(std::size_t& oneRecorderPeak) {
    const auto start = Clock::now();
    for (int index = 0; index < 3; ++index) {
        const std::size_t before = heappeak::liveBytes();
        heappeak::resetPeak();
        {
            TNewHartwatchReader reader;
            reader.deviceIndex = index;
            for (const SelectedLog& log : allLogs())
                reader.selectedIds.push_back(log.id);
            reader.start();
            reader.waitFor();
        }
        oneRecorderPeak = std::max(oneRecorderPeak, heappeak::peakBytes() - before);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_OnlineRunOfThreeDays(benchmark::State& state) {
    application();
    SimulatedHw2Recorders sim;
    for (const char* serial : serials)
        addDayRecorder(sim, serial);
    InstantServices services;
    NeverMerge mergeOptions;
    std::vector<RecorderLoadItem> items;
    for (const char* serial : serials) {
        RecorderLoadItem item;
        item.serial = serial;
        item.userId = 10;
        item.selectedLogs = allLogs();
        items.push_back(item);
    }

    double driverSeconds = 0;
    double runSeconds = 0;
    std::size_t oneRecorderPeak = 0;
    std::size_t runPeak = 0;
    for (auto _ : state) {
        driverSeconds += driverReadSeconds(oneRecorderPeak);

        QuietView view;
        MultiLoadRun::Environment environment;
        environment.api = &hw2Driver();
        environment.services = &services;
        environment.mergeOptions = &mergeOptions;
        environment.exportRRFiles = [] { return false; };
        environment.pollIntervalMs = int(state.range(0));
        const std::size_t before = heappeak::liveBytes();
        heappeak::resetPeak();
        const auto start = Clock::now();
        {
            MultiLoadRun run(LoadMode::Online, view, environment);
            run.start(items);
            while (!view.ended)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        runSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        runPeak = std::max(runPeak, heappeak::peakBytes() - before);
        if (view.outcome != RunOutcome::Succeeded)
            state.SkipWithError("the run did not succeed");
    }
    state.counters["driver_read_s"] = driverSeconds / double(state.iterations());
    state.counters["run_s"] = runSeconds / double(state.iterations());
    state.counters["ratio_to_driver"] = runSeconds / driverSeconds;
    state.counters["one_recorder_peak_MB"] = double(oneRecorderPeak) / 1e6;
    state.counters["run_peak_MB"] = double(runPeak) / 1e6;
    state.counters["peak_ratio_to_one_recorder"] = double(runPeak) / double(oneRecorderPeak);
}
// The poll interval of the run's timer: the program's 1000 ms, and a short one.
BENCHMARK(BM_OnlineRunOfThreeDays)
    ->Arg(1000)
    ->Arg(50)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
