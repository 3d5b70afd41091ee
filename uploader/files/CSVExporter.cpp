/*
 * Formats acceleration samples as text rows and sends them to a zip entry. The row and text
 * writers are templates over the output, so the archive and the plain file get the same bytes.
 * CSVExporter writes whole series at once and falls back to plain text; CsvArchiveStream takes
 * samples in portions and keeps a running row count, so that times go on across calls. In both,
 * the result gets its place only through commit.
 */
#include "files/CSVExporter.h"

#include "files/AtomicFileWriter.h"
#include "files/MeasurementTimeText.h"
#include "files/ZipEntryWriter.h"

#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <limits>

// With a narrower long double the products would round differently, and a time close to a whole
// millisecond could be cut to another value.
static_assert(std::numeric_limits<long double>::digits == 64,
              "sample times are defined with 64-bit mantissa products");

namespace {

// 20 characters for the longest 64-bit time with its sign, three times a semicolon and up to six
// characters such as -32768, then CR LF: 43 in all.
constexpr std::size_t longestRow = 20 + 3 * 7 + 2;

// Rows firstIndex, firstIndex + 1, ... for the samples; a null samples writes zero samples.
template <class Writer, class Sample>
void writeRows(Writer& file, const Sample* samples, std::size_t count, std::size_t firstIndex,
               double samplePeriod) {
    for (std::size_t i = 0; i < count; ++i) {
        // Digits go straight into the writer's buffer; nothing counts as written until added is
        // called.
        char* out = file.reserve(longestRow);
        char* const rowEnd = out + longestRow;
        const std::int64_t index = std::int64_t(firstIndex + i);
        out = std::to_chars(out, rowEnd, CSVExporter::sampleTimeMs(index, samplePeriod)).ptr;
        const Sample sample = samples ? samples[i] : Sample{};
        for (const int axis : {int(sample.x), int(sample.y), int(sample.z)}) {
            *out++ = ';';
            out = std::to_chars(out, rowEnd, axis).ptr;
        }
        *out++ = '\r';
        *out++ = '\n';
        // rowEnd - longestRow is where the row began, since out has moved on. The row 0;0;0;0 with
        // its CR LF adds 9 bytes.
        file.added(std::size_t(out - (rowEnd - longestRow)));
    }
}

std::uint64_t textSizeBound(std::size_t rows) {
    // An upper bound, with 4096 bytes for the header lines: 1000 rows give 4096 + 43000 = 47096.
    return 4096 + std::uint64_t(rows) * longestRow;
}

// The archive beside the text file's path, holding one entry named as the text file.
std::unique_ptr<ZipEntryWriter> archiveFor(const QString& path, std::uint64_t sizeHint) {
    return std::make_unique<ZipEntryWriter>(path + QStringLiteral(".zip"),
                                            QFileInfo(path).fileName().toStdString(), sizeHint);
}

} // namespace

std::int64_t CSVExporter::sampleTimeMs(std::int64_t index, double samplePeriod) {
    // Index 3 with a period of 0.0125 s gives 37.5, which is cut to 37.
    const long double ms =
        (static_cast<long double>(index) * static_cast<long double>(samplePeriod)) * 1000.0L;
    if (std::isnan(ms))
        return 0;
    // Casting a value outside the 64-bit range is undefined, so the ends are clamped a little
    // inside 2^63, about 9.223e18.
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
    // A NaN period fails the comparison and gives 0 too; one so small that the division overflows
    // is caught below.
    double rate = samplePeriod > 0.0 ? 1.0 / samplePeriod : 0.0;
    if (!std::isfinite(rate))
        rate = 0.0;
    // The largest finite double has 309 digits before the point, so 312 characters with the
    // decimals always fit.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, rate, std::chars_format::fixed, 2);
    return QStringLiteral("SAMPLING;") + QString::fromLatin1(digits, result.ptr - digits) +
           QStringLiteral("Hz");
}

QString CSVExporter::sampleSizeLine() const {
    return QStringLiteral("SAMPLESIZE;") + (is16Bit ? QStringLiteral("14bit") : QStringLiteral("8bit"));
}

std::string CSVExporter::headerText() const {
    std::string text;
    for (const QString& line : {startTimeLine(), gScaleLine(), samplingLine(), sampleSizeLine(),
                                QStringLiteral("Cumulative time (ms);X;Y;Z")}) {
        text += line.toLatin1().toStdString();
        text += "\r\n";
    }
    return text;
}

// The 8-bit rows, then the 16-bit rows, each series timed from its own first sample.
template <class Writer> void CSVExporter::writeText(Writer& file) const {
    file.write(headerText());
    if (acc8)
        writeRows(file, acc8->data(), acc8->size(), 0, samplePeriod);
    if (acc16)
        writeRows(file, acc16->data(), acc16->size(), 0, samplePeriod);
}

CSVExporter::Written CSVExporter::write() const {
    const std::size_t rows = (acc8 ? acc8->size() : 0) + (acc16 ? acc16->size() : 0);
    const std::unique_ptr<ZipEntryWriter> archive = archiveFor(path, textSizeBound(rows));
    writeText(*archive);
    if (archive->commit())
        return Written::Archive;
    // Without its archive the text itself is kept.
    AtomicFileWriter file(path);
    // The text is formatted a second time from the series, as the archive writer keeps no copy to
    // reuse here.
    writeText(file);
    return file.commit() ? Written::TextInstead : Written::Nothing;
}

CsvArchiveStream::CsvArchiveStream(const CSVExporter& header)
    : samplePeriod_(header.samplePeriod), archive_(archiveFor(header.path, 0)) {
    archive_->write(header.headerText());
}

CsvArchiveStream::~CsvArchiveStream() = default;

template <class Sample> void CsvArchiveStream::appendRows(const Sample* samples, std::size_t count) {
    if (archive_)
        writeRows(*archive_, samples, count, rows_, samplePeriod_);
    // Counted even when the archive has been given up, so rows() still tells how many were
    // appended.
    rows_ += count;
    // Opened without the large-archive records, the archive cannot hold this much text.
    if (textSizeBound(rows_) >= ZipEntryWriter::largeText)
        archive_.reset();
}

void CsvArchiveStream::append(const std::vector<AccData8bit>& samples) {
    appendRows(samples.data(), samples.size());
}

void CsvArchiveStream::append(const std::vector<AccData16bit>& samples) {
    appendRows(samples.data(), samples.size());
}

void CsvArchiveStream::appendZeros(std::size_t count) {
    // The null pointer's type only selects the template; writeRows then makes a zero sample for
    // each row.
    appendRows(static_cast<const AccData16bit*>(nullptr), count);
}

bool CsvArchiveStream::commit() {
    const bool written = archive_ && archive_->commit();
    // Dropped whatever the outcome: a second commit returns false, and rows appended later are
    // counted but not written.
    archive_.reset();
    return written;
}
