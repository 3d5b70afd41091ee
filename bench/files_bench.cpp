// Measurement files: parsing an element-dense data.xml (a day of RR, one element per beat) and a
// text-dense one (a day, and a week, of RR with 16-bit accelerometer samples at 50 Hz), read and refused, and
// writing a day of acceleration CSV with its archive. Each parse is timed beside a bare SAX pass of
// the same parser over the same file in the same run, and its heap peak is set beside the bytes of
// the series it decoded; both ratios are printed. Reports MB/s of file text and the peak resident
// memory each run reached.
#include "counting_handler.h"
#include "files/CSVExporter.h"
#include "files/HvxReadPass.h"
#include "files/XercesSetup.h"
#include "heap_peak.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace {

constexpr int beatsPerDay = 24 * 3600 * 1000 / 800;
constexpr int samplesPerDay = 24 * 3600 * 50;

QTemporaryDir& workFolder() {
    static QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    return folder;
}

const char* xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hvx><Person><PersonBackgroundInfo>"
                      "<Firstname>Anna</Firstname><Lastname>Virtanen</Lastname></PersonBackgroundInfo>"
                      "<Measurement><MeasurementInfo><StartDate>11.09.2015</StartDate>"
                      "<StartTime>07:05:30</StartTime></MeasurementInfo>\n";
const char* xmlTail = "</Measurement></Person></Hvx>\n";

void writeRrElements(std::ostream& out, int days = 1) {
    for (int i = 0; i < beatsPerDay * days; ++i)
        out << "<RR>" << 650 + i % 301 << "</RR>\n";
}

QString writeDayOfRr() {
    const QString path = workFolder().filePath("rr.xml");
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << xmlHead;
    writeRrElements(out);
    out << xmlTail;
    return path;
}

QString writeAcceleration(int days) {
    const QString path = workFolder().filePath(QStringLiteral("acc-%1.xml").arg(days));
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << xmlHead;
    writeRrElements(out, days);
    out << "<AccelerationData><SampleRate>0.02</SampleRate><ValueRangeBits>16</ValueRangeBits>"
        << "<Gscale>4</Gscale><Acceleration>";
    for (int i = 0; i < samplesPerDay * days; ++i)
        out << (i % 4001) - 2000 << ',' << (i * 7 % 3001) - 1500 << ',' << 1000 + i % 97 << ";\n";
    out << "</Acceleration></AccelerationData>" << xmlTail;
    return path;
}

const QString& dayOfRr() {
    static const QString path = writeDayOfRr();
    return path;
}

const QString& weekOfAcceleration() {
    static const QString path = writeAcceleration(7);
    return path;
}

const QString& dayOfAcceleration() {
    static const QString path = writeAcceleration(1);
    return path;
}

// Peak resident memory from the kernel's high-water mark, which each run resets first.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

void reportFile(benchmark::State& state, qint64 bytes, double peakMb) {
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakMb;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Which input the bare pass reads through: the program's own source, whose stream bounds every
// markup construct, or the library's plain file source.
enum class BareInput { Bounded, LibraryFile };

// The bare pass's CPU time; its heap peak (the parser's own buffers) goes to heapPeak.
double barePassSeconds(const QString& path, std::size_t& heapPeak, BareInput input = BareInput::Bounded) {
    xercessetup::ensureInitialized();
    const std::size_t liveBefore = heappeak::liveBytes();
    heappeak::resetPeak();
    CountingHandler handler;
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    const std::unique_ptr<xercesc::InputSource> source =
        input == BareInput::Bounded
            ? xercessetup::openFileSource(path)
            : std::make_unique<xercesc::LocalFileInputSource>(path.toStdU16String().c_str());
    const double start = threadCpuSeconds();
    reader->parse(*source);
    const double seconds = threadCpuSeconds() - start;
    benchmark::DoNotOptimize(handler.characterCount);
    heapPeak = std::max(heapPeak, heappeak::peakBytes() - liveBefore);
    return seconds;
}

// Bytes of the series a measurement holds.
std::size_t seriesBytes(const XercesHvxHandler& h) {
    return h.rr()->size() * sizeof(std::uint16_t) + h.acc8()->size() * sizeof(AccData8bit) +
           h.acc16()->size() * sizeof(AccData16bit) +
           (h.speed()->size() + h.altitude()->size() + h.cadence()->size()) * sizeof(double);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration times the bare pass (the library's own file source, no bounds) and the import over
// the same file, in turns of order, on the thread's CPU clock; the ratio printed is the median of the
// iterations' ratios, so that load from elsewhere on the machine cancels out as far as it can.
void parse(benchmark::State& state, const QString& path, bool accept) {
    const qint64 size = QFileInfo(path).size();
    double peak = 0;
    std::vector<double> importSeconds;
    std::vector<double> bareSeconds;
    std::vector<double> ratios;
    std::size_t heapPeak = 0;
    std::size_t bareHeapPeak = 0;
    std::size_t series = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool bareFirst = ratios.size() % 2 == 0;
        double bare = bareFirst ? barePassSeconds(path, bareHeapPeak, BareInput::LibraryFile) : 0;
        resetPeakMemory();
        state.ResumeTiming();
        const double start = threadCpuSeconds();
        const std::size_t liveBefore = heappeak::liveBytes();
        heappeak::resetPeak();
        {
            HvxReadPass pass;
            pass.xmlPath = path;
            pass.OnPersonBgRead = [accept](bool& answer) { answer = accept; };
            pass.OnMeasurementRead = [&] { series = std::max(series, seriesBytes(pass.handler)); };
            if (pass.run(WorkerHooks{}) != HvxReadPass::Done)
                state.SkipWithError("parse failed");
        }
        const double import = threadCpuSeconds() - start;
        heapPeak = std::max(heapPeak, heappeak::peakBytes() - liveBefore);
        peak = std::max(peak, peakMemoryMb());
        state.PauseTiming();
        if (!bareFirst)
            bare = barePassSeconds(path, bareHeapPeak, BareInput::LibraryFile);
        state.ResumeTiming();
        importSeconds.push_back(import);
        bareSeconds.push_back(bare);
        ratios.push_back(import / bare);
    }
    reportFile(state, size, peak);
    state.counters["import_ms"] = median(importSeconds) * 1e3;
    state.counters["bare_pass_ms"] = median(bareSeconds) * 1e3;
    state.counters["import_vs_bare"] = median(ratios);
    state.counters["heap_peak_MB"] = double(heapPeak) / 1e6;
    state.counters["bare_heap_peak_MB"] = double(bareHeapPeak) / 1e6;
    if (series > 0) {
        state.counters["series_MB"] = double(series) / 1e6;
        state.counters["heap_peak_vs_series"] = double(heapPeak) / double(series);
    }
}

// The bounded input against the library's own file source, the same bare pass over both, in
// turns of order; the ratio printed is the median of the iterations' ratios.
void boundedInput(benchmark::State& state, const QString& path) {
    std::vector<double> ratios;
    std::size_t heapPeak = 0;
    for (auto _ : state) {
        const bool boundedFirst = ratios.size() % 2 == 0;
        double bounded = boundedFirst ? barePassSeconds(path, heapPeak) : 0;
        const double plain = barePassSeconds(path, heapPeak, BareInput::LibraryFile);
        if (!boundedFirst)
            bounded = barePassSeconds(path, heapPeak);
        ratios.push_back(bounded / plain);
    }
    reportFile(state, QFileInfo(path).size(), peakMemoryMb());
    state.counters["bounded_vs_library_source"] = median(ratios);
}

void BM_BoundedInputDayOfRr(benchmark::State& state) {
    boundedInput(state, dayOfRr());
}
BENCHMARK(BM_BoundedInputDayOfRr)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_BoundedInputDayOfAcceleration(benchmark::State& state) {
    boundedInput(state, dayOfAcceleration());
}
BENCHMARK(BM_BoundedInputDayOfAcceleration)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ParseDayOfRr(benchmark::State& state) {
    parse(state, dayOfRr(), true);
}
BENCHMARK(BM_ParseDayOfRr)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ParseDayOfAcceleration(benchmark::State& state) {
    parse(state, dayOfAcceleration(), true);
}
BENCHMARK(BM_ParseDayOfAcceleration)->Unit(benchmark::kMillisecond)->MinTime(3);

// A series of 180 MB: its pages are new to every import.
void BM_ParseWeekOfAcceleration(benchmark::State& state) {
    parse(state, weekOfAcceleration(), true);
}
BENCHMARK(BM_ParseWeekOfAcceleration)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ScanDayOfAccelerationRefused(benchmark::State& state) {
    parse(state, dayOfAcceleration(), false);
}
BENCHMARK(BM_ScanDayOfAccelerationRefused)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_WriteDayOfCsv(benchmark::State& state) {
    CSVExporter csv;
    csv.path = workFolder().filePath("day.csv");
    csv.startTime = TDateTime::encode(2015, 9, 11, 7, 5, 30);
    csv.is16Bit = true;
    csv.gScale = 4;
    csv.samplePeriod = 0.02;
    csv.acc8 = std::make_shared<std::vector<AccData8bit>>();
    csv.acc16 = std::make_shared<std::vector<AccData16bit>>();
    for (int i = 0; i < samplesPerDay; ++i)
        csv.acc16->push_back(
            {std::int16_t(i % 4001 - 2000), std::int16_t(i * 7 % 3001 - 1500), std::int16_t(1000 + i % 97)});
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        QFile::remove(csv.path + ".zip");
        state.ResumeTiming();
        if (!csv.exportToFile())
            state.SkipWithError("export failed");
        peak = std::max(peak, peakMemoryMb());
    }
    // Throughput counts the CSV text, which only the archive keeps.
    const QString out = workFolder().filePath("out");
    QDir().mkpath(out);
    TCommon::unzipFile(csv.path + ".zip", out);
    reportFile(state, QFileInfo(out + "/day.csv").size(), peak);
    state.counters["archive_MB"] = double(QFileInfo(csv.path + ".zip").size()) / 1e6;
}
BENCHMARK(BM_WriteDayOfCsv)->Unit(benchmark::kMillisecond);

} // namespace
