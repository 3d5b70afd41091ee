/*
 * Picks the logs to load from a recorder, turns the logs read into measurement elements and drops
 * those that need no upload; further helpers split destination paths and fill in texts. The
 * selection carries a start for each log id, and this start replaces the log's own when the
 * elements are built. The functions keep no state between calls, so a caller passes the selection
 * on from step to step.
 */
#include "workflows/multiload/DeviceLoadPipeline.h"

#include "recorders/reading/ReadResults.h"
#include "shell/common/FileNames.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace multiload {

std::vector<SelectedLog> defaultSelection(const std::vector<NewHartwatchLog>& logs,
                                          const std::function<bool(TDateTime)>& isValidStart) {
    std::vector<SelectedLog> chosen;
    for (const NewHartwatchLog& log : logs) {
        if (TCommon::isLongEnough(log.start, log.end) && isValidStart(log.start))
            chosen.push_back({log.id, log.start});
    }
    return chosen;
}

TDateTime startTimeOf(const std::vector<SelectedLog>& selection, std::uint32_t id, TDateTime ownStart) {
    // If an id is listed twice, the first entry wins.
    const auto found =
        std::find_if(selection.begin(), selection.end(), [id](const SelectedLog& s) { return s.id == id; });
    return found == selection.end() ? ownStart : found->start;
}

std::vector<IbiDataElement> elementsFromLogs(const std::vector<std::unique_ptr<NewHartwatchLog>>& read,
                                             const std::vector<SelectedLog>& selection) {
    std::vector<IbiDataElement> elements;
    elements.reserve(read.size());
    for (const auto& log : read)
        elements.push_back(elementFromReadLog(*log, startTimeOf(selection, log->id, log->start)));
    return elements;
}

std::vector<IbiDataElement> filterUploaded(std::vector<IbiDataElement> elements,
                                           const LoadedMeasurements& loaded) {
    // The selection judged the length by a log's listed start and end, while this checks the
    // element's own duration, so a chosen log can still drop out here.
    std::erase_if(elements, [&loaded](const IbiDataElement& e) {
        return loaded.hasDuration(e.duration) || !TCommon::isLongEnoughMs(e.duration);
    });
    return elements;
}

bool sendsStatistics(const RecorderLoadItem& item) {
    return item.lifetimeMeasurements > 0 && item.usageSeconds > 0;
}

bool isPlainPrefix(const QString& prefix) {
    return filenames::faultOfPrefix(prefix) == filenames::NameFault::None;
}

std::optional<Destination> destinationOf(const QString& path) {
    // "/data/anna_b" is cut at index 5 into the folder "/data" and the prefix "anna_b". A path
    // without a slash has no folder and gives no destination.
    const int cut = path.lastIndexOf(u'/');
    if (cut < 0)
        return std::nullopt;
    Destination destination{path.left(cut), path.mid(cut + 1)};
    // For "/anna_b" the cut is at 0 and leaves an empty folder, which stands for the root.
    if (destination.folder.isEmpty())
        destination.folder = QStringLiteral("/");
    if (!isPlainPrefix(destination.prefix))
        return std::nullopt;
    return destination;
}

QString defaultDestination(const QString& saveFolder) {
    return QDir(saveFolder).filePath(QStringLiteral("firstname_lastname"));
}

QString fillPlaceholders(QString text, const QString& value, const std::vector<long long>& numbers) {
    static const QString number = QStringLiteral("%d");
    // The search resumes behind the digits just inserted, so each number takes the next "%d". "%s:
    // %d of %d" with "A1" and {2, 5} becomes "%s: 2 of 5", then "A1: 2 of 5".
    qsizetype from = 0;
    for (long long n : numbers) {
        const qsizetype at = text.indexOf(number, from);
        // Surplus numbers are ignored, and a "%d" without a number stays in the text.
        if (at < 0)
            break;
        const QString digits = QString::number(n);
        text.replace(at, number.size(), digits);
        from = at + digits.size();
    }
    // The value goes in last, so a "%d" inside it is not taken for a placeholder.
    return text.replace(QStringLiteral("%s"), value);
}

} // namespace multiload
