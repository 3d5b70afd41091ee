// Loading three simulated HW2 recorders, each holding a day of beats with acceleration, through
// the multi-recorder run, against reading the same logs through the driver alone, one recorder
// after the other. Prints the ratio of the run's time to the driver's, and the run's heap peak
// against the size of one recorder's data as read.
//
// The recorders are simulated in a child process, as real ones are outside the program: their
// buffers are not the program's memory. The heap is counted at the C allocator, so the driver's
// series blocks and what Qt holds count as well.
#include "heap_peak.h"
#include "hw2_recorder_process.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchDevice.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/LoadServices.h"
#include "workflows/multiload/MultiLoadRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace multiload;

constexpr int beatsPerLog = 10800; // ten logs of 800 ms beats: a day
const char* const serials[] = {"HWAAAA000001", "HWBBBB000002", "HWCCCC000003"};

void startRecordersAndApplication() {
    static hw2bench::RecorderProcess recorders({[](hw2sim::Simulator& simulator) {
        for (const char* serial : serials)
            hw2bench::addTenLogRecorder(simulator, serial, beatsPerLog);
    }});
    static int argc = 1;
    static char name[] = "multiload_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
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
    explicit QuietView(QEventLoop& loop) : loop_(loop) {}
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
        loop_.quit();
    }
    RunOutcome outcome = RunOutcome::Aborted;

private:
    QEventLoop& loop_;
};

// The logs the set-up windows choose by default: every loadable one, with its listed start.
std::vector<SelectedLog> listedLogs(int index) {
    std::vector<NewHartwatchLog> logs;
    NewHartwatchDevice(hw2Driver()).getMeasurementList(index, logs);
    return defaultSelection(logs, [](TDateTime) { return true; });
}

std::size_t seriesBytes(const NewHartwatchLog& log) {
    return log.rr->size() * sizeof(std::uint16_t) + log.acc16->size() * sizeof(AccData16bit) +
           log.acc8->size() * sizeof(AccData8bit);
}

// Processor seconds of every thread of this process: what the program spends, whoever else
// runs on the cores meanwhile.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct DriverRead {
    double seconds = 0;
    double processorSeconds = 0;
    std::size_t recorderDataBytes = 0; // the largest recorder's series as read
    std::size_t peakBytes = 0;         // the heap peak of reading one recorder
};

// The driver alone: each recorder's logs, one recorder after the other.
DriverRead readThroughDriver() {
    DriverRead result;
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    for (int index = 0; index < 3; ++index) {
        const std::size_t before = heappeak::liveBytes();
        heappeak::resetPeak();
        {
            TNewHartwatchReader reader;
            reader.deviceIndex = index;
            for (const SelectedLog& log : listedLogs(index))
                reader.selectedIds.push_back(log.id);
            reader.start();
            reader.waitFor();
            std::size_t bytes = 0;
            for (const auto& log : reader.logs)
                bytes += seriesBytes(*log);
            result.recorderDataBytes = std::max(result.recorderDataBytes, bytes);
        }
        result.peakBytes = std::max(result.peakBytes, heappeak::peakBytes() - before);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.processorSeconds = processorSeconds() - processorStart;
    return result;
}

enum class Variant { Online, OnlineWithBackups, Offline };

void BM_RunOfThreeDays(benchmark::State& state, Variant variant) {
    startRecordersAndApplication();
    InstantServices services;
    NeverMerge mergeOptions;

    double driverSeconds = 0;
    double runSeconds = 0;
    double driverProcessor = 0;
    double runProcessor = 0;
    DriverRead driver;
    std::size_t runPeak = 0;
    for (auto _ : state) {
        const DriverRead read = readThroughDriver();
        driverSeconds += read.seconds;
        driverProcessor += read.processorSeconds;
        driver.recorderDataBytes = std::max(driver.recorderDataBytes, read.recorderDataBytes);
        driver.peakBytes = std::max(driver.peakBytes, read.peakBytes);

        QTemporaryDir files;
        std::vector<RecorderLoadItem> items;
        for (int index = 0; index < 3; ++index) {
            RecorderLoadItem item;
            item.serial = serials[index];
            item.userId = 10 + index;
            item.selectedLogs = listedLogs(index);
            item.path = files.filePath(QStringLiteral("recorder%1").arg(index));
            items.push_back(item);
        }
        MultiLoadRun::Environment environment;
        environment.api = &hw2Driver();
        environment.services = &services;
        environment.mergeOptions = &mergeOptions;
        environment.exportRRFiles = [variant] { return variant == Variant::OnlineWithBackups; };
        environment.backupFolder = [&files](const QString&, std::int64_t id) {
            QDir(files.path()).mkpath(QString::number(id)); // as the program's backup folder is made
            return files.filePath(QString::number(id));
        };

        QEventLoop loop;
        QuietView view(loop);
        const std::size_t before = heappeak::liveBytes();
        heappeak::resetPeak();
        const auto start = Clock::now();
        const double processorStart = processorSeconds();
        {
            MultiLoadRun run(variant == Variant::Offline ? LoadMode::Offline : LoadMode::Online, view,
                             environment);
            run.start(items);
            loop.exec();
        }
        runSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        runProcessor += processorSeconds() - processorStart;
        runPeak = std::max(runPeak, heappeak::peakBytes() - before);
        if (view.outcome != RunOutcome::Succeeded)
            state.SkipWithError("the run did not succeed");
    }
    const double iterations = double(state.iterations());
    state.counters["driver_read_s"] = driverSeconds / iterations;
    state.counters["run_s"] = runSeconds / iterations;
    state.counters["ratio_to_driver"] = runSeconds / driverSeconds;
    state.counters["cpu_ratio_to_driver"] = runProcessor / driverProcessor;
    state.counters["recorder_data_MB"] = double(driver.recorderDataBytes) / 1e6;
    state.counters["driver_peak_MB"] = double(driver.peakBytes) / 1e6;
    state.counters["run_peak_MB"] = double(runPeak) / 1e6;
    state.counters["peak_to_recorder_data"] = double(runPeak) / double(driver.recorderDataBytes);
}

// The goals, for each run: ratio_to_driver at most 1.3 (the services answer at once: what the
// windows add) and peak_to_recorder_data below 3. The runs that write files read the next
// recorder while one is written, so only the last recorder's writing adds to the driver's time;
// cpu_ratio_to_driver, the processor time of this process, shows what the writing costs.
BENCHMARK_CAPTURE(BM_RunOfThreeDays, online, Variant::Online)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RunOfThreeDays, online_with_backups, Variant::OnlineWithBackups)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RunOfThreeDays, offline, Variant::Offline)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
