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

    enum class Written { File, NameTaken, Nothing };

    // Writes the file at path, which no file may have yet. Line breaks in the notes become blanks,
    // so the notes stay one line. A file already at path stays as it was (NameTaken).
    Written write() const;
    // True when the file was written.
    bool exportToFile() const { return write() == Written::File; }
};
