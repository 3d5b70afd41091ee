#pragma once

#include "recorders/NewHartwatchRecords.h"
#include "recorders/reading/LogList.h"
#include "workflows/multiload/RecorderLoadItem.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct ReserveeDevice;

// Loading several recorders at once: the rows of the two set-up windows, one per readable
// recorder, and the run items made from them.
namespace multiload {

enum class PersonChoice { NoOne = 0, Prepared = 1, Selected = 2 };
enum class AssessmentChoice { None = 0, Prepared = 1, Selected = 2 };

struct SetupRow {
    const NewHartwatchMultiInfo* device = nullptr; // owned by the multi-reader
    std::vector<SelectedLog> selectedLogs;
    // Chosen logs that the measurement selection left out only because the person it showed, heldBy,
    // already has a measurement with that start: they count again once the row's person is another.
    std::vector<SelectedLog> heldLogs;
    std::int64_t heldBy = 0;
    const ReserveeDevice* reservation = nullptr; // online: the reservation with an assessment
    PersonChoice personChoice = PersonChoice::NoOne;
    AssessmentChoice assessmentChoice = AssessmentChoice::None;
    std::int64_t userId = 0;       // of a selected person
    std::int64_t assessmentId = 0; // of a selected assessment
    QString personName;            // of a selected person
    TDateTime assessmentDate;      // of a selected assessment
    QString path;                  // offline destination

    // Choosing a person of one's own clears the assessment; no one clears both.
    void choosePerson(PersonChoice choice);
    // The person whose measurements and assessments the row's dialogs look at; 0 for no one.
    std::int64_t receivingUserId() const;
    // The logs to load for the row's person as it is now, in the order of their starts when held
    // logs come back.
    std::vector<SelectedLog> logsToLoad() const;
    // The measurement selection's answer for the person: the logs ticked there; of the logs it was
    // given, those it marked as the person's own measurements are held.
    void takeSelection(std::int64_t userId, const std::vector<SelectedLog>& given,
                       std::vector<SelectedLog> ticked, const std::vector<std::uint32_t>& markedLoaded);
};

struct SetupRows {
    std::vector<SetupRow> rows; // in driver order
    int unreadable = 0;
};

// One row per readable recorder, with every loadable log chosen. With reservations (online), a
// recorder whose serial has a reservation with an assessment starts with that person and that
// assessment (the first such reservation counts). Offline rows get the default path.
SetupRows buildRows(const std::vector<std::unique_ptr<NewHartwatchMultiInfo>>& infos,
                    const std::vector<ReserveeDevice*>& reservations,
                    const std::function<bool(TDateTime)>& isValidStart, const QString& defaultPath = {});

// The online run's items: rows with a chosen log and a person, in driver order.
std::vector<RecorderLoadItem> onlineItems(const std::vector<SetupRow>& rows);
// The offline run's items: rows with a chosen log, in driver order.
std::vector<RecorderLoadItem> offlineItems(const std::vector<SetupRow>& rows);

} // namespace multiload
