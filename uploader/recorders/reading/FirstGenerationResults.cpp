/*
 * Turns the log list's ticks and starts into measurement records, works out the shift for the
 * recorder's time zone and compares durations with what is already loaded. The functions keep no
 * state and leave their inputs unchanged.
 */
#include "recorders/reading/FirstGenerationResults.h"

#include <algorithm>

std::optional<int> timeZoneCorrectionMinutes(const QString& recorderTimeZone, int standardBiasMinutes) {
    if (recorderTimeZone.isEmpty())
        return 0;
    if (recorderTimeZone.size() != 5)
        return std::nullopt;
    const QChar sign = recorderTimeZone.at(0);
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    for (int i = 1; i < 5; ++i) {
        if (recorderTimeZone.at(i) < u'0' || recorderTimeZone.at(i) > u'9')
            return std::nullopt;
    }
    // With "+0200" and a bias of -60 the offset is 2 * 60 + 0 = 120 and the result 60; "-0330"
    // with the same bias gives -60 - 210 = -270.
    const int offset = recorderTimeZone.mid(1, 2).toInt() * 60 + recorderTimeZone.mid(3, 2).toInt();
    return sign == u'+' ? standardBiasMinutes + offset : standardBiasMinutes - offset;
}

std::vector<IbiDataElement> elementsFromTickedLogs(const std::vector<std::unique_ptr<HartwatchLog>>& logs,
                                                   const LogList& list) {
    std::vector<IbiDataElement> elements;
    for (const LogRow& row : list.rows()) {
        if (!row.ticked)
            continue;
        // Paired by id, not by position; a ticked row without a log is left out.
        const auto log = std::find_if(logs.begin(), logs.end(), [&](const auto& candidate) {
            return std::uint32_t(candidate->index) == row.id;
        });
        if (log == logs.end())
            continue;
        IbiDataElement element;
        // A shifted or edited start in the row moves the whole measurement, since the duration
        // still comes from the log.
        element.start = row.start();
        element.duration = (*log)->durationMs;
        element.rr = (*log)->rr;
        elements.push_back(std::move(element));
    }
    std::stable_sort(elements.begin(), elements.end(), [](const IbiDataElement& a, const IbiDataElement& b) {
        return a.start.toMilliseconds() < b.start.toMilliseconds();
    });
    return elements;
}

bool anyResultLoaded(const std::vector<IbiDataElement>& results, const LoadedMeasurements& loaded) {
    return std::any_of(results.begin(), results.end(),
                       [&](const IbiDataElement& result) { return loaded.hasDuration(result.duration); });
}
