#pragma once

#include "platform/core/DateTime.h"
#include "recorders/IbiDataElement.h"

#include <QString>
#include <cstdint>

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

    // True when the archive was written. When it could not be, the text file is written in its
    // place (when it can be) and the result is false.
    bool exportToFile() const;

    QString startTimeLine() const;
    QString gScaleLine() const;
    // The rate 1 / period with two decimals and a full stop; a period that is not above 0 writes a
    // rate of 0.00, which no reader takes.
    QString samplingLine() const;
    QString sampleSizeLine() const;

    // Milliseconds of the sample with index i: each product rounded to a 64-bit mantissa, then cut
    // toward zero.
    static std::int64_t sampleTimeMs(std::int64_t index, double samplePeriod);

private:
    template <class Writer> void writeText(Writer& file) const;
};
