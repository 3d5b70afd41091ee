#pragma once

#include "Plugin/Answer.h"
#include "Plugin/MeasurementReader.h"
#include "platform/pluginkit/JSObject.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// getRrData: the recorder's measurements the page asks for, sorted by start, joined across small
// gaps, copied to files when the page names a folder, and answered as encoded series.
namespace plugin {

// The largest merge gap a page may ask for; a larger one is refused.
inline constexpr std::int64_t kMaxMergeGapMs = 24LL * 60 * 60 * 1000;
// The most values (RR intervals and samples, the merge's fillers included) one call may hold.
inline constexpr std::size_t kMaxValuesPerCall = std::size_t(1) << 26;

// The page's merge gap: an optional sign and decimal digits, nothing else; 0 for anything else.
std::int64_t mergeGapFromText(const std::string& text);

// guid and startTime of each page object, in order; raises when one is missing or not a whole
// number in range.
std::vector<MeasurementRequest> requestsFromPage(const std::vector<pluginkit::JSObjectPtr>& measurements);

// The folder for the copies: the data folder of a plain subfolder name, an empty path for an
// empty or unsafe name or when no data folder can be used.
std::filesystem::path exportFolderFor(const std::string& subfolder);

// The whole call, as the worker runs it.
Answer retrieveRrData(const std::string& deviceId, const std::string& exportSubfolder,
                      const std::vector<pluginkit::JSObjectPtr>& measurements, const std::string& mergeGap);

} // namespace plugin
