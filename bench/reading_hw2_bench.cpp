// Reading ten logs of beats with acceleration from a simulated HW2 recorder through the reading
// facade and the reader window (search, header request, merge and backups included), against the
// driver's own read of the same logs: a day (ten 2.4-hour logs) and a week (ten 16.8-hour logs).
// Prints the longest time the user-interface thread went without handling events, the ratio of
// the whole read to the driver's read, and the highest heap use of the window's read.
#include "heap_peak.h"
#include "platform/vcl/Application.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/HeaderService.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "testsupport/SimulatedRecorders.h"
#include "webservice/ServerRecords.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <malloc.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int logCount = 10;
// Beats of 800 ms in one log: ten logs of 2.4 hours are a day, ten of 16.8 hours a week.
constexpr int dayLogBeats = 10800;
constexpr int weekLogBeats = 75600;

vcl::Application& application() {
    static int argc = 1;
    static char name[] = "reading_hw2_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static vcl::Application* app = [] {
        auto* created = new vcl::Application(argc, argv);
        // The program's main window has drawn text before any read: fonts load here, not in the
        // first measured read.
        QLabel text(QStringLiteral("Hartwatch"));
        text.grab();
        // Every large block comes fresh from the system, as on a program's first read, so that
        // neither the driver's read nor the window's reuses pages the other has just released.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        return created;
    }();
    return *app;
}

// Ten logs a minute apart, 14-bit acceleration every 20 ms.
std::shared_ptr<hw2sim::Recorder> tenLogRecorder(SimulatedHw2Recorders& sim, int beatsPerLog) {
    auto recorder = sim.simulator.addRecorder("HW1234ABCDEF");
    std::int64_t startSeconds = 0;
    for (int i = 0; i < logCount; ++i) {
        hw2sim::RecordingPlan plan;
        plan.beats = beatsPerLog;
        plan.fourteenBit = true;
        hw2sim::Measurement m = hw2sim::makeMeasurement(std::uint32_t(100 + i), plan);
        const std::int64_t lengthSeconds = std::int64_t(beatsPerLog) * 800 / 1000;
        const auto toClock = [](std::int64_t s) {
            return HW2_DeviceTime{24,
                                  std::uint8_t(5 + s / 86400),
                                  3,
                                  std::uint8_t(s / 3600 % 24),
                                  2,
                                  std::uint8_t(s % 60),
                                  std::uint8_t(s / 60 % 60)};
        };
        m.start = toClock(startSeconds);
        m.end = toClock(startSeconds + lengthSeconds);
        recorder->addMeasurement(m);
        startSeconds += lengthSeconds + 60;
    }
    return recorder;
}

// The person has nothing on the server yet; the answer comes on a later turn of the event loop,
// as the service's does.
class NoHeaders : public reading::HeaderService {
public:
    bool getMeasurementHeaders(std::int64_t, std::vector<RriHeader*>*, Continuation onSuccess,
                               Continuation) override {
        QTimer::singleShot(0, std::move(onSuccess));
        return true;
    }
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double driverReadSeconds() {
    TNewHartwatchReader reader;
    for (int i = 0; i < logCount; ++i)
        reader.selectedIds.push_back(std::uint32_t(100 + i));
    const auto start = Clock::now();
    reader.start();
    reader.waitFor();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_WindowReadOfTenLogs(benchmark::State& state) {
    application();
    SimulatedHw2Recorders sim;
    tenLogRecorder(sim, int(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
    createOptionsDatabase(path);
    DBApi db;
    db.open(path);
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    db.setInt(QStringLiteral("UseMergeTool"), 1);
    DBApiMergeOptions mergeOptions(db);
    const QString backups = folder.filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);

    TFormNewHartwatchReader window;
    window.setEnvironment({&hw2Driver(), &db, &mergeOptions, [] { return 0; },
                           [](TDateTime start) { return common().isValidStartTime(start); },
                           [&](const QString&, std::int64_t) { return backups; }});
    NoHeaders headerService;
    TIbiDeviceReader facade({nullptr, &window, &headerService, &reading::uiThreadDispatcher()});

    double driverSeconds = 0;
    double windowSeconds = 0;
    double longestGapMs = 0;
    double longestBusyMs = 0;
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        driverSeconds += driverReadSeconds();

        // A one-millisecond timer runs on every turn of the event loop that comes a millisecond
        // after its last run: the gaps between its runs are the times the user-interface thread
        // was held, to a millisecond. (A zero-interval timer would keep the thread spinning and
        // take a processor from the workers, which the program's idle window never does.) The
        // thread's own CPU time over the same gaps tells work done on it from time it waited for
        // a processor on a busy machine.
        Clock::time_point last = Clock::now();
        double lastCpuMs = threadCpuMs();
        double gapMs = 0;
        double busyMs = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double cpuMs = threadCpuMs();
            gapMs = std::max(gapMs, std::chrono::duration<double, std::milli>(now - last).count());
            busyMs = std::max(busyMs, cpuMs - lastCpuMs);
            last = now;
            lastCpuMs = cpuMs;
        });
        bool ended = false;
        facade.OnSearchComplete = [&] { facade.transferData(1, QStringLiteral("Bench"), false); };
        facade.OnTransferComplete = [&] { ended = true; };
        facade.OnTransferFailed = [&] { ended = true; };
        const std::size_t liveBefore = heappeak::liveBytes();
        heappeak::resetPeak();
        const auto start = Clock::now();
        probe.start();
        last = Clock::now();
        lastCpuMs = threadCpuMs();
        facade.findNewHavelmoorDevice();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();
        windowSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        peakBytes = std::max(peakBytes, heappeak::peakBytes() - liveBefore);
        longestGapMs = std::max(longestGapMs, gapMs);
        longestBusyMs = std::max(longestBusyMs, busyMs);
        const std::vector<IbiDataElement>* results = facade.getResultsVector();
        if (facade.transferResult != TIbiDeviceReader::ClosedWithOk || !results || results->size() != 1)
            state.SkipWithError("the read did not give one merged result");
    }
    state.counters["ui_longest_gap_ms"] = longestGapMs;
    state.counters["ui_longest_busy_ms"] = longestBusyMs;
    state.counters["driver_read_s"] = driverSeconds / double(state.iterations());
    state.counters["window_read_s"] = windowSeconds / double(state.iterations());
    state.counters["ratio_to_driver"] = windowSeconds / driverSeconds;
    state.counters["window_peak_MB"] = double(peakBytes) / 1e6;
}
BENCHMARK(BM_WindowReadOfTenLogs)
    ->ArgName("beats_per_log")
    ->Arg(dayLogBeats)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A week takes minutes a read: one iteration.
BENCHMARK(BM_WindowReadOfTenLogs)
    ->ArgName("beats_per_log")
    ->Arg(weekLogBeats)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
