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
    // A line longer than the reader takes after content of an SDF file, or in its acceleration
    // companion: the measurement would arrive cut short.
    LineTooLong = 7,
};

// The text identifier of the reason shown for a file that was not sent; empty for Uploaded.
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
};

// The companion's paths: the SDF path with its extension replaced by ".csv", and that + ".zip".
QString companionCsvPath(const QString& sdfPath);

// Reads the SDF file and its acceleration companion. A zipped companion is extracted into a
// private temporary folder under tempRoot and read from there; nothing is written beside the SDF
// file and a plain CSV there is left as it is. Without a zipped companion a plain one is read.
// A companion whose reading fails leaves the measurement without acceleration.
SdfFileReading readSdfFile(const QString& path, const QString& tempRoot,
                           const ::SdfReader::TerminateCheck& terminated = {});

} // namespace sdfupload
