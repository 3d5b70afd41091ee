#pragma once

#include "platform/core/DateTime.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>
#include <memory>

class ZipEntryWriter;

// Writes the acceleration companion of an SDF file: a ";"-separated text with the start, g scale,
// sampling rate and sample size, then one row per sample, zipped beside its own name
// (path + ".zip", one entry named as the text file). The text is deflated as it is written, on
// worker threads; it never lands on disk unzipped unless the archive fails.
struct CSVExporter {
    QString path;
    TDateTime startTime;
    bool is16Bit = false;
    std::int32_t gScale = 0;
    double samplePeriod = 0.0; // seconds
    ACC_8BIT_VECTOR acc8;
    ACC_16BIT_VECTOR acc16;

    enum class Written { Archive, TextInstead, Nothing };

    // The archive; when it cannot be written, the text file in its place (when it can be).
    Written write() const;
    // True when the archive was written.
    bool exportToFile() const { return write() == Written::Archive; }

    QString startTimeLine() const;
    QString gScaleLine() const;
    // The rate 1 / period with two decimals and a full stop; a period that is not above 0 writes a
    // rate of 0.00, which no reader takes.
    QString samplingLine() const;
    QString sampleSizeLine() const;

    // Milliseconds of the sample with index i: each product rounded to a 64-bit mantissa, then cut
    // toward zero.
    static std::int64_t sampleTimeMs(std::int64_t index, double samplePeriod);

    // The lines before the rows, each ending in CR LF.
    std::string headerText() const;

private:
    template <class Writer> void writeText(Writer& file) const;
};

// The archive CSVExporter writes, written as the samples come: the header lines of the exporter
// it is made from (whose series it ignores), then rows numbered on from the rows before. The text
// and the archive are the same as CSVExporter writes for the series appended.
class CsvArchiveStream {
public:
    explicit CsvArchiveStream(const CSVExporter& header);
    ~CsvArchiveStream();
    CsvArchiveStream(const CsvArchiveStream&) = delete;
    CsvArchiveStream& operator=(const CsvArchiveStream&) = delete;

    void append(const std::vector<AccData8bit>& samples);
    void append(const std::vector<AccData16bit>& samples);
    // Rows of zero samples, as a merge pads a pause.
    void appendZeros(std::size_t count);
    std::size_t rows() const { return rows_; }

    // Moves the complete archive into place; false when it could not be written (nothing is left).
    bool commit();

private:
    template <class Sample> void appendRows(const Sample* samples, std::size_t count);

    double samplePeriod_;
    std::unique_ptr<ZipEntryWriter> archive_;
    std::size_t rows_ = 0;
};
