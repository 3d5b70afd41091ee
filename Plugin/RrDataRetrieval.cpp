/*
 * Answers the page's request for RR data: it parses the arguments, reads the measurements, sorts
 * and perhaps merges them, writes export copies if a folder was asked for, and builds one map per
 * record. The steps depend on their order, since merging needs sorted records and export names are
 * claimed on the merged ones. One limit, kMaxValuesPerCall, covers both the values read and those
 * the merge adds.
 */
#include "Plugin/RrDataRetrieval.h"

#include "Plugin/DataFolder.h"
#include "Plugin/DeviceId.h"
#include "Plugin/ExportFiles.h"
#include "Plugin/HavelmoorUploaderPluginAPI.h"
#include "Plugin/RrDataMerger.h"
#include "Plugin/SeriesAnswer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

using pluginkit::JSObjectPtr;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace plugin {

std::int64_t mergeGapFromText(const std::string& text) {
    try {
        return pluginkit::variant(text).convert_cast<std::int64_t>();
    } catch (const pluginkit::bad_variant_cast&) {
        // Text that is not a number counts as 0, which turns merging off without failing the call.
        return 0;
    }
}

std::vector<MeasurementRequest> requestsFromPage(const std::vector<JSObjectPtr>& measurements) {
    std::vector<MeasurementRequest> requests;
    for (const JSObjectPtr& measurement : measurements) {
        // A null entry ends the whole request with an exception, before the recorder is touched.
        if (!measurement)
            throw std::invalid_argument("measurement is null");
        requests.push_back({measurement->GetProperty("guid").convert_cast<int>(),
                            measurement->GetProperty("startTime").convert_cast<std::int64_t>()});
    }
    return requests;
}

std::filesystem::path exportFolderFor(const std::string& subfolder) {
    // A rejected name gives an empty path, which the caller treats as no export: the elements are
    // still returned.
    return isPlainFolderName(subfolder) ? getDataFolder(subfolder) : std::filesystem::path();
}

Answer retrieveRrData(const std::string& deviceId, const std::string& exportSubfolder,
                      const std::vector<JSObjectPtr>& measurements, const std::string& mergeGap) {
    const std::vector<MeasurementRequest> requests = requestsFromPage(measurements);
    const std::int64_t gap = mergeGapFromText(mergeGap);
    // A negative gap or an empty request list succeeds with an empty map, without reading the
    // recorder.
    if (gap < 0 || requests.empty())
        return succeed(VariantMap{});
    if (gap > kMaxMergeGapMs)
        return fail();

    std::vector<RrDataRecord> records;
    std::size_t valuesRead = 0;
    if (!readMeasurements(requests, normalizeDeviceId(deviceId), records, kMaxValuesPerCall, valuesRead) ||
        records.empty())
        return fail();
    // The page may name measurements in any order, while the merger compares neighbours only.
    // Equal starts keep their request order.
    std::stable_sort(records.begin(), records.end(),
                     [](const RrDataRecord& a, const RrDataRecord& b) { return a.startTime < b.startTime; });
    if (records.size() >= 2 && gap > 0) {
        RrDataMerger merger;
        merger.input = std::move(records);
        merger.limit = gap;
        // Cannot wrap below zero: readMeasurements succeeds only while valuesRead is within the
        // same limit.
        merger.fillBudget = kMaxValuesPerCall - valuesRead;
        if (merger.needsMerge()) {
            merger.merge();
            records = std::move(merger.output);
        } else {
            // The records were moved into the merger, so they have to be moved back when no pair
            // can be joined.
            records = std::move(merger.input);
        }
    }

    const std::filesystem::path folder =
        exportSubfolder.empty() ? std::filesystem::path() : exportFolderFor(exportSubfolder);
    // Names are taken in start order, so of two starts in one second the earlier keeps the plain
    // name, though the copies are written from the last record to the first.
    std::vector<std::optional<std::filesystem::path>> bases;
    if (!folder.empty()) {
        for (const RrDataRecord& record : records)
            bases.push_back(claimExportBase(record, folder));
    }
    VariantList elements(records.size());
    // Counts down with an unsigned index: the test reads i before the decrement, so the loop ends
    // after element 0.
    for (std::size_t i = records.size(); i-- > 0;) {
        // A record without a claimed name is not exported but still gets its element.
        if (!folder.empty() && bases[i])
            exportMeasurementAs(records[i], *bases[i]);
        elements[i] = elementMap(records[i]);
        // Drops this record's hold on its series before the next map is built, to limit how much
        // data is held twice.
        records[i] = RrDataRecord();
    }
    return succeed(VariantMap{{"exportFilePath", textFromPath(folder)}, {"elements", std::move(elements)}});
}

void HavelmoorUploaderPluginAPI::getRrDataWorker(const std::string& deviceId,
                                                 const std::string& exportSubfolder,
                                                 const std::vector<JSObjectPtr>& measurements,
                                                 const std::string& mergeGap, const JSObjectPtr& onSuccess,
                                                 const JSObjectPtr& onError) {
    // The lambda refers to this function's parameters, so it must have run by the time answerOnce
    // returns.
    answerOnce(onSuccess, onError,
               [&] { return retrieveRrData(deviceId, exportSubfolder, measurements, mergeGap); });
}

} // namespace plugin
