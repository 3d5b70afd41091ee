// Measurement files: the HVX import of six shapes of data.xml (a day of RR, one element per beat;
// a day and a week of RR with 16-bit accelerometer samples at 50 Hz; each with beats that cover the
// samples' time and with beats 7 % short of it), and of a week of 8-bit samples and of 16-bit ones
// with their settings before or after the samples, set beside a bare SAX2 pass of the same parser
// over the same file in the same run: CPU time and peak memory, as ratios. Also the bounded input against
// the library's file source, writing a day of acceleration CSV with its archive, and an offline
// save of a week with the flushes to the disk against the same save without them.
#include "counting_handler.h"
#include "day_recording.h"
#include "files/CSVExporter.h"
#include "files/HvxReadPass.h"
#include "files/PartFileSteps.h"
#include "files/SdfExportPass.h"
#include "files/XercesSetup.h"
#include "heap_peak.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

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

// Whether the beats add up to the samples' time, or to 22.2 h of each 24 h of samples.
enum class Beats { Matching, Short };

// Where the samples' size, rate and g scale stand: before the samples, or after them, so that the
// samples are held until their size comes.
enum class Settings { Before, After };

// One data.xml: days of RR (800 ms on average), with 16-bit (or 8-bit) samples at 50 Hz over the
// same days or without samples.
struct Shape {
    int days;
    bool acceleration;
    Beats beats;
    int bits = 16;
    Settings settings = Settings::Before;

    std::string name() const {
        const std::string span = days == 1 ? "a day" : days == 7 ? "a week" : std::to_string(days) + " days";
        return span +
               (acceleration ? bits == 8 ? " of 50 Hz 8-bit acceleration" : " of 50 Hz acceleration"
                             : " of RR") +
               (beats == Beats::Short ? ", beats 7 % short" : ", matching beats") +
               (settings == Settings::After ? ", settings after the samples" : "");
    }
};

int beatsOf(const Shape& shape) {
    const int beats = beatsPerDay * shape.days;
    return shape.beats == Beats::Short ? int(std::int64_t(beats) * 222 / 240) : beats;
}

QString writeShape(const Shape& shape) {
    const QString path =
        workFolder().filePath(QStringLiteral("%1d-%2-%3-%4bit-%5.xml")
                                  .arg(shape.days)
                                  .arg(shape.acceleration ? "acc" : "rr")
                                  .arg(shape.beats == Beats::Short ? "short" : "matching")
                                  .arg(shape.bits)
                                  .arg(shape.settings == Settings::After ? "after" : "before"));
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << xmlHead;
    for (int i = 0; i < beatsOf(shape); ++i)
        out << "<RR>" << 650 + i % 301 << "</RR>\n";
    if (shape.acceleration) {
        const std::string settings = "<SampleRate>0.02</SampleRate><ValueRangeBits>" +
                                     std::to_string(shape.bits) + "</ValueRangeBits><Gscale>4</Gscale>";
        out << "<AccelerationData>" << (shape.settings == Settings::Before ? settings : "")
            << "<Acceleration>";
        for (int i = 0; i < samplesPerDay * shape.days; ++i) {
            if (shape.bits == 8)
                out << (i % 201) - 100 << ',' << (i * 7 % 151) - 75 << ',' << 60 + i % 9 << ";\n";
            else
                out << (i % 4001) - 2000 << ',' << (i * 7 % 3001) - 1500 << ',' << 1000 + i % 97 << ";\n";
        }
        out << "</Acceleration>" << (shape.settings == Settings::After ? settings : "")
            << "</AccelerationData>";
    }
    out << xmlTail;
    return path;
}

// Each shape's file, written once per program.
const QString& fileOf(const Shape& shape) {
    static std::map<std::string, QString> files;
    auto found = files.find(shape.name());
    if (found == files.end())
        found = files.emplace(shape.name(), writeShape(shape)).first;
    return found->second;
}

const QString& dayOfRr() {
    return fileOf({1, false, Beats::Matching});
}

const QString& dayOfAcceleration() {
    return fileOf({1, true, Beats::Matching});
}

std::uint64_t statusKb(const char* wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            std::uint64_t kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Peak resident memory from the kernel's high-water mark, which each run resets first.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMb() {
    return double(statusKb("VmHWM:")) / 1024.0;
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

// What one run took: CPU time, and the most memory it held beyond what was held before it, as
// the kernel counts it (resident pages) and as the heap counts it (blocks taken, whether backed by
// memory or only reserved).
struct RunCost {
    double seconds = 0;
    std::uint64_t residentBytes = 0;
    std::size_t heapBytes = 0;
};

// Free heap memory goes back to the system first, so that what the run takes is fresh memory in
// every round, as in a program's first import.
template <typename Run> RunCost measured(Run run) {
    ::malloc_trim(0);
    const std::uint64_t residentBefore = statusKb("VmRSS:") * 1024;
    const std::size_t liveBefore = heappeak::liveBytes();
    resetPeakMemory();
    heappeak::resetPeak();
    const double start = threadCpuSeconds();
    run();
    RunCost cost;
    cost.seconds = threadCpuSeconds() - start;
    cost.heapBytes = heappeak::peakBytes() - liveBefore;
    const std::uint64_t residentPeak = statusKb("VmHWM:") * 1024;
    cost.residentBytes = residentPeak > residentBefore ? residentPeak - residentBefore : 0;
    return cost;
}

// Which input the bounded pass is set beside: the program's own source, whose stream bounds every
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

// The baseline of the import: the library's reader as its factory makes it (not validating, as
// the import's is not), without the schema processing the import turns off too, which costs the
// library's reader work at every element; an empty handler and the library's own file source.
RunCost bareXercesPass(const QString& path) {
    xercessetup::ensureInitialized();
    xercesc::DefaultHandler handler;
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xercesc::XMLUni::fgXercesSchema, false);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    xercesc::LocalFileInputSource source(path.toStdU16String().c_str());
    return measured([&] { reader->parse(source); });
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

// Each iteration is one pair: the import and the bare pass over the same file, in turns of order,
// on the thread's CPU clock. The ratio printed is that of the medians, beside the range of the
// pairs' own ratios; memory is the import's peak against the series it read plus the bare pass's
// peak (the parser's own buffers).
void importAgainstBare(benchmark::State& state, const Shape& shape, bool accept = true) {
    const QString& path = fileOf(shape);
    std::vector<double> importSeconds;
    std::vector<double> bareSeconds;
    std::vector<double> ratios;
    RunCost importPeak;
    RunCost barePeak;
    std::size_t series = 0;
    double peak = 0;
    auto import = [&] {
        return measured([&] {
            HvxReadPass pass;
            pass.xmlPath = path;
            pass.OnPersonBgRead = [accept](bool& answer) { answer = accept; };
            pass.OnMeasurementRead = [&] { series = std::max(series, seriesBytes(pass.handler)); };
            if (pass.run(WorkerHooks{}) != HvxReadPass::Done)
                state.SkipWithError("parse failed");
        });
    };
    // The first import of the process also sets up what every later one shares (the library's
    // and the program's first allocations); that is no import's own memory, so it is done once
    // before the first shape is measured.
    static const bool warmedUp = [&] {
        import();
        bareXercesPass(path);
        return true;
    }();
    (void)warmedUp;
    for (auto _ : state) {
        const bool bareFirst = ratios.size() % 2 == 0;
        const RunCost bareFirstCost = bareFirst ? bareXercesPass(path) : RunCost{};
        const RunCost importCost = import();
        peak = std::max(peak, peakMemoryMb());
        const RunCost bareCost = bareFirst ? bareFirstCost : bareXercesPass(path);
        state.SetIterationTime(importCost.seconds);
        importSeconds.push_back(importCost.seconds);
        bareSeconds.push_back(bareCost.seconds);
        ratios.push_back(importCost.seconds / bareCost.seconds);
        importPeak.residentBytes = std::max(importPeak.residentBytes, importCost.residentBytes);
        importPeak.heapBytes = std::max(importPeak.heapBytes, importCost.heapBytes);
        barePeak.residentBytes = std::max(barePeak.residentBytes, bareCost.residentBytes);
        barePeak.heapBytes = std::max(barePeak.heapBytes, bareCost.heapBytes);
    }
    const double ratio = median(importSeconds) / median(bareSeconds);
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    const double residentRatio = double(importPeak.residentBytes) / double(series + barePeak.residentBytes);
    const double heapRatio = double(importPeak.heapBytes) / double(series + barePeak.heapBytes);
    reportFile(state, QFileInfo(path).size(), peak);
    state.counters["import_ms"] = median(importSeconds) * 1e3;
    state.counters["bare_pass_ms"] = median(bareSeconds) * 1e3;
    state.counters["import_vs_bare"] = ratio;
    state.counters["series_MB"] = double(series) / 1e6;
    state.counters["resident_vs_series_parser"] = residentRatio;
    state.counters["heap_vs_series_parser"] = heapRatio;
    std::printf("HVX import vs bare Xerces SAX2, %s%s: CPU %.2fx (%zu pairs, rounds %.2f-%.2f; %.0f ms "
                "against %.0f ms); peak resident %.1f MB against series %.1f MB + parser %.1f MB: "
                "%.2fx; heap blocks, reserved room included, %.1f MB against %.1f MB + %.1f MB: %.2fx\n",
                shape.name().c_str(), accept ? "" : ", person refused", ratio, ratios.size(), *lowest,
                *highest, median(importSeconds) * 1e3, median(bareSeconds) * 1e3,
                double(importPeak.residentBytes) / 1e6, double(series) / 1e6,
                double(barePeak.residentBytes) / 1e6, residentRatio, double(importPeak.heapBytes) / 1e6,
                double(series) / 1e6, double(barePeak.heapBytes) / 1e6, heapRatio);
    std::fflush(stdout);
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

void BM_ImportDayOfRr(benchmark::State& state, Beats beats) {
    importAgainstBare(state, {1, false, beats});
}
BENCHMARK_CAPTURE(BM_ImportDayOfRr, matching, Beats::Matching)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_ImportDayOfRr, short, Beats::Short)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_ImportDayOfAcceleration(benchmark::State& state, Beats beats) {
    importAgainstBare(state, {1, true, beats});
}
BENCHMARK_CAPTURE(BM_ImportDayOfAcceleration, matching, Beats::Matching)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_ImportDayOfAcceleration, short, Beats::Short)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// A series of 180 MB: its pages are new to every import.
void BM_ImportWeekOfAcceleration(benchmark::State& state, Beats beats) {
    importAgainstBare(state, {7, true, beats});
}
BENCHMARK_CAPTURE(BM_ImportWeekOfAcceleration, matching, Beats::Matching)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ImportWeekOfAcceleration, short, Beats::Short)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A week of 8-bit samples, and of 16-bit ones, with their settings before or after them: held until
// their size comes, the samples cost what they cost in the other order.
void BM_ImportWeekOfAccelerationBySettings(benchmark::State& state, int bits, Settings settings) {
    importAgainstBare(state, {7, true, Beats::Matching, bits, settings});
}
BENCHMARK_CAPTURE(BM_ImportWeekOfAccelerationBySettings, eight_bits_before, 8, Settings::Before)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ImportWeekOfAccelerationBySettings, eight_bits_after, 8, Settings::After)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ImportWeekOfAccelerationBySettings, sixteen_bits_after, 16, Settings::After)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ScanDayOfAccelerationRefused(benchmark::State& state) {
    importAgainstBare(state, {1, true, Beats::Matching}, false);
}
BENCHMARK(BM_ScanDayOfAccelerationRefused)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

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

// The part files' steps without the flushes: the data and the names reach the disk when the
// system writes its cache back.
class UnflushedSteps : public PartFileSteps {
public:
    void startWriteBack(int) override {}
    bool flushData(int, const std::string&) override { return true; }
    bool flushFolder(const std::string&) override { return true; }
};

// A week of recording as the offline save writes it: seven day logs, each an SDF file and its
// zipped acceleration file.
const std::vector<IbiDataElement>& weekOfLogs() {
    static const std::vector<IbiDataElement> week = [] {
        std::vector<IbiDataElement> logs(7, dayLog());
        for (std::size_t day = 0; day < logs.size(); ++day)
            logs[day].start = dayLog().start + double(day);
        return logs;
    }();
    return week;
}

// One offline save of the week into an empty folder, from a clean cache; wall-clock seconds, as
// the flushes wait for the disk rather than use the processor.
double saveWeek(const QString& folder, bool flushed, qint64& bytes) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ::sync();
    UnflushedSteps unflushed;
    PartFileSteps* const found = usePartFileSteps(flushed ? nullptr : &unflushed);
    SdfExportPass pass;
    pass.items = &weekOfLogs();
    pass.folder = folder;
    pass.prefix = QStringLiteral("week");
    const auto start = std::chrono::steady_clock::now();
    const int status = pass.run(WorkerHooks{});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usePartFileSteps(found);
    if (status != SdfExportPass::Finished)
        throw std::runtime_error("the save failed");
    bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return seconds;
}

// Each iteration is one pair, the save with the flushes and without, in turns of order. The
// ratio printed is that of the medians, beside the range of the pairs' own ratios.
void BM_OfflineSaveOfAWeekFlushedAgainstUnflushed(benchmark::State& state) {
    const QString folder = workFolder().filePath("week");
    weekOfLogs();
    std::vector<double> flushedSeconds;
    std::vector<double> unflushedSeconds;
    std::vector<double> ratios;
    qint64 bytes = 0;
    for (auto _ : state) {
        const bool flushedFirst = ratios.size() % 2 == 0;
        const double first = saveWeek(folder, flushedFirst, bytes);
        const double second = saveWeek(folder, !flushedFirst, bytes);
        const double flushed = flushedFirst ? first : second;
        const double unflushed = flushedFirst ? second : first;
        state.SetIterationTime(flushed);
        flushedSeconds.push_back(flushed);
        unflushedSeconds.push_back(unflushed);
        ratios.push_back(flushed / unflushed);
    }
    QDir(folder).removeRecursively();
    const double ratio = median(flushedSeconds) / median(unflushedSeconds);
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    state.counters["files_MB"] = double(bytes) / 1e6;
    state.counters["flushed_ms"] = median(flushedSeconds) * 1e3;
    state.counters["unflushed_ms"] = median(unflushedSeconds) * 1e3;
    state.counters["flushed_vs_unflushed"] = ratio;
    std::printf("Offline save of a week (7 day logs of RR and 50 Hz acceleration, 14 files, %.0f MB) with "
                "the flushes against without: wall %.2fx (%zu pairs, rounds %.2f-%.2f; %.0f ms against "
                "%.0f ms)\n",
                double(bytes) / 1e6, ratio, ratios.size(), *lowest, *highest, median(flushedSeconds) * 1e3,
                median(unflushedSeconds) * 1e3);
    std::fflush(stdout);
}
BENCHMARK(BM_OfflineSaveOfAWeekFlushedAgainstUnflushed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
