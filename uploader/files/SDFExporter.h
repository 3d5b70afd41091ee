#pragma once

#include "platform/core/DateTime.h"
#include "records/IbiDataElement.h"

#include <QString>

// Writes one measurement as an SDF file: its start, one line of notes and one RR value per line,
// in the 8-bit code page with CR LF line ends.
struct SDFExporter {
    QString path;
    QString notes;
    TDateTime startTime;
    IBI_VECTOR rr;

    // Replaces the file at path. Line breaks in the notes become blanks, so the notes stay one
    // line. False when the file could not be written; a file already at path then stays as it was.
    bool exportToFile() const;
};
