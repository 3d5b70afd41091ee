#pragma once

#include "files/ArchiveRefusal.h"
#include "files/SdfReader.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <string>

namespace sdfupload {

// What became of one file of an SDF upload.
enum class FileReadingResult : int {
    Uploaded = 0,
    CannotOpen = 1,
    // Neither a start time nor any RR value.
    FormatError = 2,
    // RR values but no start time.
    InvalidStartTime = 3,
    // A start time, but no RR value or less than the shortest measurement.
    InvalidRrData = 4,
    // The zipped acceleration companion is damaged or unsafe (the zip routines refused it), or
    // it could not be extracted here. Nothing is sent, so a measurement never reaches the service
    // without the acceleration that was meant to go with it.
    CompanionRefused = 5,
    CompanionNotExtracted = 6,
    // Reading stopped at a line, which the reason names: the measurement would arrive cut short
    // or changed. In the SDF file a line longer than the reader takes (after content), one that
    // does not read or the RR value past what one measurement holds.
    LineTooLong = 7,
    LineUnreadable = 8,
    TooManyRrValues = 9,
    // In the acceleration companion a line too long, one that does not read (a g scale that is not
    // a whole number and a sample period of 0 among them), or one that starts a second series
    // (8-bit and 16-bit samples, or two g scales or rates): the record holds one.
    CompanionLineTooLong = 10,
    CompanionLineUnreadable = 11,
    CompanionSecondSeries = 12,
    // An RR value below 0 in the SDF file: the beat would be left out and the file called whole.
    NegativeRrValue = 13,
    // Samples in the acceleration companion without a GSCALE, SAMPLING or SAMPLESIZE line; the
    // line is the companion's last.
    CompanionSettingMissing = 14,
    // The plain acceleration companion is there but cannot be opened (no permission, not a
    // regular file).
    CompanionCannotOpen = 15,
};

// The text identifier of the reason shown for a file that was not sent; empty for Uploaded.
// The reasons of a line carry its number in place of "%s".
QString reasonTextId(FileReadingResult result);

// One SDF file read and checked for upload.
struct SdfFileReading {
    FileReadingResult result = FileReadingResult::Uploaded;
    // A terminate request came while the file was read: nothing is to be done with it.
    bool stopped = false;
    // With Uploaded: the one measurement, its acceleration attached when a companion gave it.
    IbiDataElement record;
    // With CompanionRefused or CompanionNotExtracted: why the archive was not extracted.
    ArchiveRefusal companionRefusal = ArchiveRefusal::None;
    std::string companionEntry;
    // With the results of a line: its number in the file the result names.
    std::size_t line = 0;
};

// The companion's paths: the SDF path with its extension replaced by ".csv", and that + ".zip".
QString companionCsvPath(const QString& sdfPath);

// Reads the SDF file and its acceleration companion. A zipped companion is extracted into a
// private temporary folder under tempRoot and read from there; nothing is written beside the SDF
// file and a plain CSV there is left as it is. Without a zipped companion a plain one is read.
// A companion that is there (any entry of its name) but cannot be opened, whose reading fails at
// a line, or whose samples lack a setting refuses the file; one without samples leaves the
// measurement without acceleration.
SdfFileReading readSdfFile(const QString& path, const QString& tempRoot,
                           const ::SdfReader::TerminateCheck& terminated = {});

} // namespace sdfupload
