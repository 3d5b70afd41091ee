#pragma once

#include "records/PersonalInfo.h"
#include "workflows/hvximport/ImportItems.h"
#include "records/IbiDataElement.h"
#include "webservice/ServerRecords.h"

#include <optional>
#include <vector>

class XercesHvxHandler;

// What the HVX import sends for a person of the file and which measurements it keeps.
namespace hvximport {

// The earliest start a measurement may have: 1990-01-01 00:00.
TDateTime earliestStart();

// The new person: names and e-mail when not empty; a personal identifier becomes the person name
// (blanks as "_") with the manual-person-id flag.
User newUserFor(const HvxPerson& person);

// The body values within their ranges, the gender always, the birth date for an age of 8 to 110
// at now, the notes when not empty.
PersonalInfo personalInfoFor(const HvxPerson& person, TDateTime now);

// Why the measurement is skipped: too short (2 minutes or less, checked first) or a start outside
// [earliest, latest]; nothing when it is uploaded.
std::optional<SkipReason> skipReasonOf(std::int64_t rrSumMs, TDateTime start, TDateTime earliest,
                                       TDateTime latest);

// The handler's current measurement as one upload record; the series are shared, not copied.
IbiDataElement uploadRecordOf(const XercesHvxHandler& handler);

// "First Last" of the person given inside a measurement; of the file person the measurement
// belongs to when it names no one; a single blank when neither has a name.
QString measurementOwner(const XercesHvxHandler& handler);

// The persons from index from to the end that are not ignored.
int countRemainingPersons(const std::vector<HvxImportItem>& items, std::size_t from);

} // namespace hvximport
