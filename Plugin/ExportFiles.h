#pragma once

#include "Plugin/RrDataRecord.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The copies kept of each measurement handed to the page: an SDF text file with the RR series
// and, for a measurement with samples, an acceleration CSV packed into a zip archive. Names and
// start texts render the page's start time as UTC.
namespace plugin {

inline constexpr const char* kStampPattern = "%d_%m_%Y_%H_%M_%S";
inline constexpr const char* kStartTextPattern = "%d.%m.%Y %H:%M.%S";

// The start (ms since 1970, whole seconds taken) formatted as UTC with a strftime pattern; nothing
// for a start before 1970 or after the year 3000.
std::optional<std::string> formatTime(std::int64_t startTime, const char* pattern);

// The file contents, every line ended by CR LF.
std::string sdfText(const RrDataRecord& record, const std::string& startText);
std::string csvText(const RrDataRecord& record, const std::string& startText);

// The path without extension that the record's copies take in the folder: <folder>/<stamp>, or,
// when this library already took that name in this run, the name with "_2", "_3", ... so
// measurements that start in the same second keep their copies. Taken now: of records claimed in
// start order the earliest gets the plain name. Nothing for a start that cannot be formatted.
std::optional<std::filesystem::path> claimExportBase(const RrDataRecord& record,
                                                     const std::filesystem::path& folder);

// Writes <base>.sdf and, with samples, <base>.csv.zip holding <stamp>.csv (the base's file name).
// The CSV goes once its archive is complete; a failed archive is removed and the CSV kept. True
// when every file was written; false, writing nothing, for a start that cannot be formatted.
bool exportMeasurementAs(const RrDataRecord& record, const std::filesystem::path& base);

// claimExportBase, then exportMeasurementAs.
bool exportMeasurement(const RrDataRecord& record, const std::filesystem::path& folder);

} // namespace plugin
