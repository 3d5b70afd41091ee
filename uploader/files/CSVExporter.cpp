#include "files/CSVExporter.h"

#include "files/AtomicFileWriter.h"
#include "files/MeasurementTimeText.h"
#include "files/ZipEntryWriter.h"

#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "sample times are defined with 64-bit mantissa products");

namespace {

constexpr std::size_t longestRow = 20 + 3 * 7 + 2;

template <class Writer, class Sample>
void writeRows(Writer& file, const std::vector<Sample>& samples, double samplePeriod) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        char* out = file.reserve(longestRow);
        char* const rowEnd = out + longestRow;
        out = std::to_chars(out, rowEnd, CSVExporter::sampleTimeMs(std::int64_t(i), samplePeriod)).ptr;
        for (const int axis : {int(samples[i].x), int(samples[i].y), int(samples[i].z)}) {
            *out++ = ';';
            out = std::to_chars(out, rowEnd, axis).ptr;
        }
        *out++ = '\r';
        *out++ = '\n';
        file.added(std::size_t(out - (rowEnd - longestRow)));
    }
}

template <class Writer> void writeLine(Writer& file, const QString& line) {
    file.write(line.toLatin1().toStdString());
    file.write("\r\n");
}

} // namespace

std::int64_t CSVExporter::sampleTimeMs(std::int64_t index, double samplePeriod) {
    const long double ms =
        (static_cast<long double>(index) * static_cast<long double>(samplePeriod)) * 1000.0L;
    if (std::isnan(ms))
        return 0;
    if (ms >= 9.2e18L)
        return std::numeric_limits<std::int64_t>::max();
    if (ms <= -9.2e18L)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ms);
}

QString CSVExporter::startTimeLine() const {
    return QStringLiteral("STARTTIME;") + QString::fromLatin1(measurementtime::startTimeText(startTime));
}

QString CSVExporter::gScaleLine() const {
    return QStringLiteral("GSCALE;") + QString::number(gScale) + u'G';
}

QString CSVExporter::samplingLine() const {
    double rate = samplePeriod > 0.0 ? 1.0 / samplePeriod : 0.0;
    if (!std::isfinite(rate))
        rate = 0.0;
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, rate, std::chars_format::fixed, 2);
    return QStringLiteral("SAMPLING;") + QString::fromLatin1(digits, result.ptr - digits) +
           QStringLiteral("Hz");
}

QString CSVExporter::sampleSizeLine() const {
    return QStringLiteral("SAMPLESIZE;") + (is16Bit ? QStringLiteral("14bit") : QStringLiteral("8bit"));
}

template <class Writer> void CSVExporter::writeText(Writer& file) const {
    for (const QString& line : {startTimeLine(), gScaleLine(), samplingLine(), sampleSizeLine()})
        writeLine(file, line);
    writeLine(file, QStringLiteral("Cumulative time (ms);X;Y;Z"));
    if (acc8)
        writeRows(file, *acc8, samplePeriod);
    if (acc16)
        writeRows(file, *acc16, samplePeriod);
}

bool CSVExporter::exportToFile() const {
    const std::size_t rows = (acc8 ? acc8->size() : 0) + (acc16 ? acc16->size() : 0);
    const std::uint64_t sizeBound = 4096 + std::uint64_t(rows) * longestRow;
    ZipEntryWriter archive(path + QStringLiteral(".zip"),
                           QFile::encodeName(QFileInfo(path).fileName()).toStdString(), sizeBound);
    writeText(archive);
    if (archive.commit())
        return true;
    // Without its archive the text itself is kept.
    AtomicFileWriter file(path);
    writeText(file);
    file.commit();
    return false;
}
