#pragma once

#include "recorders/Hw2Api.h"
#include "recorders/NewHartwatchRecords.h"
#include "recorders/reading/LogList.h"
#include "records/IbiDataElement.h"
#include "workflows/multiload/RecorderLoadItem.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Loading several recorders at once: the steps every run takes per recorder, as plain functions
// shared by the online and the offline run.
namespace multiload {

// The logs a row chooses by default: every log at least two minutes long whose start is valid,
// in list order, each with its listed start.
std::vector<SelectedLog> defaultSelection(const std::vector<NewHartwatchLog>& logs,
                                          const std::function<bool(TDateTime)>& isValidStart);

// The start an element of the log gets: the one chosen with its id, else the log's own.
TDateTime startTimeOf(const std::vector<SelectedLog>& selection, std::uint32_t id, TDateTime ownStart);

// The logs read, in read order, as measurement elements sharing the read series.
std::vector<IbiDataElement> elementsFromLogs(const std::vector<std::unique_ptr<NewHartwatchLog>>& read,
                                             const std::vector<SelectedLog>& selection);

// Keeps, in order, the elements the person does not hold yet (same duration to the millisecond
// counts as held) and that are long enough to load.
std::vector<IbiDataElement> filterUploaded(std::vector<IbiDataElement> elements,
                                           const LoadedMeasurements& loaded);

// The recorder's usage is reported only when both counts are positive.
bool sendsStatistics(const RecorderLoadItem& item);

// Where an offline row's files go: the folder and the file-name prefix.
struct Destination {
    QString folder;
    QString prefix;
};

// A prefix names files inside the folder only, under names no system changes: see
// filenames::faultOfPrefix.
bool isPlainPrefix(const QString& prefix);

// Splits a row's path into folder (directory part) and prefix (last component); none when the
// prefix is not plain or the folder is missing.
std::optional<Destination> destinationOf(const QString& path);

// The default path of an offline row: the save folder followed by the literal prefix.
QString defaultDestination(const QString& saveFolder);

// A looked-up text with "%s" replaced by the text and each "%d" by the next number, in order.
QString fillPlaceholders(QString text, const QString& value, const std::vector<long long>& numbers = {});

} // namespace multiload
