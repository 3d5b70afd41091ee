#pragma once

#include "recorders/HartwatchRecords.h"
#include "records/IbiDataElement.h"
#include "recorders/reading/LogList.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Recorder reading, first generation: what the reader window decides without a display.

// The shift in minutes that the time-zone box applies to every start: the computer's standard
// bias (UTC = local + bias) plus the recorder's offset from its settings text, a sign and four
// digits ("+0200"). A recorder without a zone (an empty text) asks for no shift at all. None
// when the text is of another form; the starts then stay as they are.
std::optional<int> timeZoneCorrectionMinutes(const QString& recorderTimeZone, int standardBiasMinutes);

// The ticked logs as measurement records, earlier start first (equal starts keep the list's
// order); each takes the start its row shows and shares the log's RR series.
std::vector<IbiDataElement> elementsFromTickedLogs(const std::vector<std::unique_ptr<HartwatchLog>>& logs,
                                                   const LogList& list);

// Some result has the exact duration of a measurement the service holds.
bool anyResultLoaded(const std::vector<IbiDataElement>& results, const LoadedMeasurements& loaded);
