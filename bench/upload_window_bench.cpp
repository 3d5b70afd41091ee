// A day-long recording with three acceleration axes uploaded as the single-device upload window
// does it: through the asynchronous front, whose worker encodes and sends while the
// user-interface thread keeps a 5 ms timer. The longest gap between the timer's ticks is how
// long the window stays frozen during the upload, against a budget of 50 ms. Beside it, in the
// same run, the same upload called directly on the facade, the client's own figure.
#include "day_recording.h"
#include "testsupport/LoopbackService.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/WSApi.h"
#include "workflows/upload/ThreadedUploadServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr double kGapBudgetMs = 50;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "upload_window_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
    return *app;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

struct Upload {
    double wallMs = 0;
    double longestGapMs = 0;
    double longestGapEndMs = 0; // when the longest gap ended, from the start of the upload
    // The most processor time the user-interface thread spent between two ticks: the part of a
    // gap that is the thread's own work rather than a loaded machine's scheduling.
    double longestBusyMs = 0;
    bool ok = false;
};

// One upload through the front while the event loop runs the tick timer.
Upload uploadThroughTheFront(ThreadedUploadServices& services, const std::vector<IbiDataElement>& logs) {
    const std::int64_t userId = 10;
    const QString deviceName = QStringLiteral("HW2-0042");
    Upload result;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(5);
    QElapsedTimer wall;
    double cpuAtTick = threadCpuMs();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        result.longestBusyMs = std::max(result.longestBusyMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        const auto gap = static_cast<double>(sinceTick.restart());
        if (gap > result.longestGapMs) {
            result.longestGapMs = gap;
            result.longestGapEndMs = static_cast<double>(wall.elapsed());
        }
    });
    wall.start();
    sinceTick.start();
    tick.start();
    const bool started = services.uploadRriData(
        &userId, nullptr, &deviceName, 1, 25, &logs,
        [&] {
            result.ok = true;
            loop.quit();
        },
        [&] { loop.quit(); });
    if (started)
        loop.exec();
    result.longestGapMs = std::max(result.longestGapMs, static_cast<double>(sinceTick.elapsed()));
    result.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    return result;
}

double uploadDirectly(WSApi& api, const std::vector<IbiDataElement>& logs) {
    const std::int64_t userId = 10;
    const QString deviceName = QStringLiteral("HW2-0042");
    QElapsedTimer wall;
    wall.start();
    bool ok = false;
    if (!api.createMeasurements(&userId, nullptr, &deviceName, 1, 25, &ok, &logs) || !ok)
        return -1;
    return static_cast<double>(wall.nsecsElapsed()) / 1e6;
}

void BM_uploadDayThroughTheWindowFront(benchmark::State& state) {
    application();
    testsupport::LoopbackService loopback(true);
    WSApi& api = loopback.api;
    // The service answers once it has decoded the whole day, which a loaded machine stretches.
    api.setTimeoutsForTests(std::chrono::minutes(2), std::chrono::minutes(2));
    ThreadedWSApi front(api);
    front.initialize();
    ThreadedUploadServices services(front);
    const std::vector<IbiDataElement> logs{dayLog()};

    double frontMs = 0, directMs = 0, longestGapMs = 0, longestGapEndMs = 0, longestBusyMs = 0;
    for (auto _ : state) {
        const Upload upload = uploadThroughTheFront(services, logs);
        state.SetIterationTime(upload.wallMs / 1e3);
        const double direct = uploadDirectly(api, logs);
        if (!upload.ok || direct < 0) {
            state.SkipWithError("upload failed");
            break;
        }
        frontMs += upload.wallMs;
        directMs += direct;
        longestBusyMs = std::max(longestBusyMs, upload.longestBusyMs);
        if (upload.longestGapMs > longestGapMs) {
            longestGapMs = upload.longestGapMs;
            longestGapEndMs = upload.longestGapEndMs;
        }
        state.PauseTiming();
        loopback.service.withData([](analysis::ServiceData& d) { d.measurements.clear(); });
        state.ResumeTiming();
    }
    front.finalize();
    const auto n = static_cast<double>(state.iterations());
    state.counters["longest_ui_gap_ms"] = longestGapMs;
    state.counters["longest_gap_end_ms"] = longestGapEndMs;
    state.counters["x_within_50ms_gap"] = kGapBudgetMs / longestGapMs;
    state.counters["longest_ui_busy_ms"] = longestBusyMs;
    state.counters["x_within_50ms_busy"] = kGapBudgetMs / std::max(longestBusyMs, 0.001);
    state.counters["direct_ms"] = directMs / n;
    state.counters["x_of_direct_speed"] = directMs / frontMs;
}

} // namespace

BENCHMARK(BM_uploadDayThroughTheWindowFront)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
