#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <optional>
#include <string>

// Start times as the measurement files write and read them.
namespace measurementtime {

// "dd.mm.yyyy hh:nn.ss" with two-digit fields, the year as a plain number and the milliseconds
// dropped (after rounding the value to the millisecond).
std::string startTimeText(TDateTime start);

// "dd_mm_yyyy_hh_nn_ss" with a four-digit year, for file names.
QString fileNameStamp(TDateTime start);

// Fixed 1-based positions: day 1-2, month 4-5, year 7-10, hour 12-13, minute 15-16, second 18-19;
// the characters between them are not looked at. Nothing when the text is shorter than 19
// characters, a part does not read as an integer, or the date or time does not exist.
std::optional<TDateTime> parseStartTime(QStringView text);

} // namespace measurementtime
