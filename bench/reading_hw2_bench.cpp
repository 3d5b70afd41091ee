// Reading ten logs of beats with acceleration from a simulated HW2 recorder through the reading
// facade and the reader window (search, header request, merge and backups included), against the
// driver alone reading the same logs: a day (ten 2.4-hour logs) and a week (ten 16.8-hour logs).
// The two reads alternate, one of each an iteration in turns of order; the ratios printed are of
// the medians of the iterations. The heap is counted at the C allocator (the driver's series and
// Qt's buffers included); the recorder runs in a child process, so its buffers are not counted.
// Also printed: the longest time the user-interface thread went without handling events.
#include "heap_peak.h"
#include "hw2_recorder_process.h"
#include "platform/vcl/Application.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/HeaderService.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "webservice/ServerRecords.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Beats of 800 ms in one log: ten logs of 2.4 hours are a day, ten of 16.8 hours a week.
constexpr int dayLogBeats = 10800;
constexpr int weekLogBeats = 75600;

// The day's recorder and the week's, each on a simulator of its own, made before any thread.
hw2bench::RecorderProcess& recorders() {
    static hw2bench::RecorderProcess process(
        {[](hw2sim::Simulator& s) { hw2bench::addTenLogRecorder(s, "HW1234ABCDEF", dayLogBeats); },
         [](hw2sim::Simulator& s) { hw2bench::addTenLogRecorder(s, "HW1234ABCDEF", weekLogBeats); }});
    return process;
}

vcl::Application& application() {
    recorders();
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Read {
    double seconds = 0;
    double peakMB = 0;
    double logPeakMB = 0; // the driver's: the highest heap use of fetching one log
};

// The driver alone: the list, then each log fetched, kept until all are read (the week read is
// in hand at the end, as the program's is) and then released.
Read driverAloneRead(benchmark::State& state) {
    const std::size_t liveBefore = heappeak::liveBytes();
    heappeak::resetPeak();
    std::size_t peak = liveBefore;
    std::size_t logPeak = 0;
    const auto start = Clock::now();
    HW2_MeasurementInfo* infos = nullptr;
    const int count = HW2_getMeasurementInfos(0, &infos);
    std::vector<HW2_MeasurementData> logs(std::size_t(std::max(count, 0)));
    int read = 0;
    for (int i = 0; i < count; ++i) {
        peak = std::max(peak, heappeak::peakBytes());
        const std::size_t logBefore = heappeak::liveBytes();
        heappeak::resetPeak();
        read += HW2_getMeasurementData(0, int(infos[i].guid), &logs[std::size_t(i)]);
        logPeak = std::max(logPeak, heappeak::peakBytes() - logBefore);
    }
    HW2_freeMeasurementInfos(&infos);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peak = std::max(peak, heappeak::peakBytes());
    for (HW2_MeasurementData& data : logs)
        HW2_freeMeasurementData(&data);
    if (count != hw2bench::tenLogs || read != count)
        state.SkipWithError("the driver did not read the ten logs");
    return {seconds, double(peak - liveBefore) / 1e6, double(logPeak) / 1e6};
}

void BM_WindowReadOfTenLogs(benchmark::State& state) {
    application();
    recorders().serve(state.range(0) == dayLogBeats ? 0 : 1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
    createOptionsDatabase(path);
    DBApi db;
    db.open(path);
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    db.setInt(QStringLiteral("UseMergeTool"), 1);
    DBApiMergeOptions mergeOptions(db);
    const QString backups = folder.filePath(QStringLiteral("backups"));
    NoHeaders headerService;

    std::vector<Read> driverReads;
    std::vector<Read> windowReads;
    double longestGapMs = 0;
    double longestBusyMs = 0;
    for (auto _ : state) {
        // Turns of order, so that neither read always follows the other.
        const bool driverFirst = driverReads.size() % 2 == 0;
        if (driverFirst)
            driverReads.push_back(driverAloneRead(state));

        // A window and facade of their own and an empty backup folder for each read, so that
        // nothing of the last read is held, nor freed during this one.
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
        TFormNewHartwatchReader window;
        window.setEnvironment({&hw2Driver(), &db, &mergeOptions, [] { return 0; },
                               [](TDateTime start) { return common().isValidStartTime(start); },
                               [&](const QString&, std::int64_t) { return backups; }});
        TIbiDeviceReader facade({nullptr, &window, &headerService, &reading::uiThreadDispatcher()});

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
        windowReads.push_back({std::chrono::duration<double>(Clock::now() - start).count(),
                               double(heappeak::peakBytes() - liveBefore) / 1e6});
        longestGapMs = std::max(longestGapMs, gapMs);
        longestBusyMs = std::max(longestBusyMs, busyMs);
        const std::vector<IbiDataElement>* results = facade.getResultsVector();
        if (facade.transferResult != TIbiDeviceReader::ClosedWithOk || !results || results->size() != 1)
            state.SkipWithError("the read did not give one merged result");
        if (!driverFirst)
            driverReads.push_back(driverAloneRead(state));
    }
    const auto medianOf = [](const std::vector<Read>& reads, double Read::*field) {
        std::vector<double> values;
        for (const Read& read : reads)
            values.push_back(read.*field);
        return median(values);
    };
    const double driverSeconds = medianOf(driverReads, &Read::seconds);
    const double windowSeconds = medianOf(windowReads, &Read::seconds);
    const double driverPeakMB = medianOf(driverReads, &Read::peakMB);
    const double windowPeakMB = medianOf(windowReads, &Read::peakMB);
    state.counters["ui_longest_gap_ms"] = longestGapMs;
    state.counters["ui_longest_busy_ms"] = longestBusyMs;
    state.counters["driver_read_s"] = driverSeconds;
    state.counters["window_read_s"] = windowSeconds;
    state.counters["time_ratio"] = windowSeconds / driverSeconds;
    state.counters["driver_peak_MB"] = driverPeakMB;
    state.counters["window_peak_MB"] = windowPeakMB;
    state.counters["heap_ratio"] = windowPeakMB / driverPeakMB;
    // Against a driver's client that releases each log before it fetches the next.
    const double driverLogPeakMB = medianOf(driverReads, &Read::logPeakMB);
    state.counters["driver_log_peak_MB"] = driverLogPeakMB;
    state.counters["heap_ratio_to_log_peak"] = windowPeakMB / driverLogPeakMB;
}
// The goals: time_ratio at most 1.2 and heap_ratio at most 1.5 for the week, on a quiet machine.
// Each is a ratio of medians of five interleaved runs.
BENCHMARK(BM_WindowReadOfTenLogs)
    ->ArgName("beats_per_log")
    ->Arg(dayLogBeats)
    ->Arg(weekLogBeats)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
