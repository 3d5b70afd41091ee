// Measurement files: parsing an element-dense data.xml (a day of RR, one element per beat) and a
// text-dense one (a day of 16-bit accelerometer samples at 50 Hz), read and refused, and writing
// a day of acceleration CSV with its archive. Reports MB/s of file text and the peak resident
// memory each run reached.
#include "files/CSVExporter.h"
#include "files/HvxReadPass.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <stdexcept>
#include <string>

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

QString writeDayOfRr() {
    const QString path = workFolder().filePath("rr.xml");
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << xmlHead;
    for (int i = 0; i < beatsPerDay; ++i)
        out << "<RR>" << 700 + i % 300 << "</RR>\n";
    out << xmlTail;
    return path;
}

QString writeDayOfAcceleration() {
    const QString path = workFolder().filePath("acc.xml");
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << xmlHead << "<AccelerationData><SampleRate>0.02</SampleRate><ValueRangeBits>16</ValueRangeBits>"
        << "<Gscale>4</Gscale><Acceleration>";
    for (int i = 0; i < samplesPerDay; ++i)
        out << (i % 4001) - 2000 << ',' << (i * 7 % 3001) - 1500 << ',' << 1000 + i % 97 << ";\n";
    out << "</Acceleration></AccelerationData>" << xmlTail;
    return path;
}

const QString& dayOfRr() {
    static const QString path = writeDayOfRr();
    return path;
}

const QString& dayOfAcceleration() {
    static const QString path = writeDayOfAcceleration();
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

void parse(benchmark::State& state, const QString& path, bool accept) {
    const qint64 size = QFileInfo(path).size();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        HvxReadPass pass;
        pass.xmlPath = path;
        pass.OnPersonBgRead = [accept](bool& answer) { answer = accept; };
        std::size_t values = 0;
        pass.OnMeasurementRead = [&] { values = pass.handler.rr()->size() + pass.handler.acc16()->size(); };
        if (pass.run(WorkerHooks{}) != HvxReadPass::Done)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(values);
        peak = std::max(peak, peakMemoryMb());
    }
    reportFile(state, size, peak);
}

void BM_ParseDayOfRr(benchmark::State& state) {
    parse(state, dayOfRr(), true);
}
BENCHMARK(BM_ParseDayOfRr)->Unit(benchmark::kMillisecond);

void BM_ParseDayOfAcceleration(benchmark::State& state) {
    parse(state, dayOfAcceleration(), true);
}
BENCHMARK(BM_ParseDayOfAcceleration)->Unit(benchmark::kMillisecond);

void BM_ScanDayOfAccelerationRefused(benchmark::State& state) {
    parse(state, dayOfAcceleration(), false);
}
BENCHMARK(BM_ScanDayOfAccelerationRefused)->Unit(benchmark::kMillisecond);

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
