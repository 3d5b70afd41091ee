/*
 * Turns the recorders that were read into set-up rows, keeps the person, assessment and log
 * choices of a row in step, and turns the rows into run items. buildRows makes the rows,
 * choosePerson and takeSelection change them, and onlineItems or offlineItems reads them at the
 * end. Both ask logsToLoad, so a change of person after the log selection still decides which logs
 * go out. Rows keep plain pointers to the recorder infos and reservations, which must outlive
 * them.
 */
#include "workflows/multiload/SetupRows.h"

#include "webservice/ServerRecords.h"
#include "workflows/multiload/DeviceLoadPipeline.h"

#include <algorithm>

namespace multiload {
namespace {

// A reservation without an assessment is passed over even if its serial matches, so a later one
// for the same recorder can still be found.
const ReserveeDevice* reservationOf(const QString& serial, const std::vector<ReserveeDevice*>& reservations) {
    for (const ReserveeDevice* reservation : reservations) {
        if (reservation && reservation->deviceName == serial && reservation->assessmentId)
            return reservation;
    }
    return nullptr;
}

RecorderLoadItem itemOf(const SetupRow& row) {
    RecorderLoadItem item;
    const NewHartwatchInfo& info = row.device->info;
    item.serial = info.serial;
    item.firmwareMajor = info.firmwareMajor;
    item.firmwareMinor = info.firmwareMinor;
    item.usageSeconds = info.usageSeconds;
    item.lifetimeMeasurements = info.lifetimeMeasurements;
    item.selectedLogs = row.logsToLoad();
    item.path = row.path;
    return item;
}

} // namespace

void SetupRow::choosePerson(PersonChoice choice) {
    personChoice = choice;
    // An assessment goes with the person, so one picked earlier is dropped here, even when the
    // same choice is made again.
    assessmentChoice = choice == PersonChoice::Prepared ? AssessmentChoice::Prepared : AssessmentChoice::None;
}

std::int64_t SetupRow::receivingUserId() const {
    switch (personChoice) {
    case PersonChoice::Prepared:
        return reservation ? reservation->userId : 0;
    case PersonChoice::Selected:
        return userId;
    case PersonChoice::NoOne:
        break;
    }
    return 0;
}

std::vector<SelectedLog> SetupRow::logsToLoad() const {
    // Held logs stay out only while the row is still for heldBy. With logs starting at 100 and 300
    // selected and one at 200 held for user 5, user 5 gets 100 and 300, but user 7 gets 100, 200
    // and 300.
    if (heldLogs.empty() || receivingUserId() == heldBy)
        return selectedLogs;
    std::vector<SelectedLog> logs = selectedLogs;
    logs.insert(logs.end(), heldLogs.begin(), heldLogs.end());
    std::stable_sort(logs.begin(), logs.end(), [](const SelectedLog& a, const SelectedLog& b) {
        return a.start.toMilliseconds() < b.start.toMilliseconds();
    });
    return logs;
}

void SetupRow::takeSelection(std::int64_t userId, const std::vector<SelectedLog>& given,
                             std::vector<SelectedLog> ticked,
                             const std::vector<std::uint32_t>& markedLoaded) {
    // Logs held for this same person were not given again; they stay held.
    std::vector<SelectedLog> held = userId == heldBy ? heldLogs : std::vector<SelectedLog>();
    for (const SelectedLog& log : given) {
        const bool marked = std::find(markedLoaded.begin(), markedLoaded.end(), log.id) != markedLoaded.end();
        // Compared by id, so that a log already held for this person is not entered again;
        // logsToLoad would otherwise return it twice.
        const bool known =
            std::any_of(held.begin(), held.end(), [&](const SelectedLog& h) { return h.id == log.id; });
        if (marked && !known)
            held.push_back(log);
    }
    selectedLogs = std::move(ticked);
    heldLogs = std::move(held);
    heldBy = userId;
}

SetupRows buildRows(const std::vector<std::unique_ptr<NewHartwatchMultiInfo>>& infos,
                    const std::vector<ReserveeDevice*>& reservations,
                    const std::function<bool(TDateTime)>& isValidStart, const QString& defaultPath) {
    SetupRows result;
    for (const auto& info : infos) {
        if (!info->ok) {
            ++result.unreadable;
            continue;
        }
        SetupRow row;
        row.device = info.get();
        row.selectedLogs = defaultSelection(info->logs, isValidStart);
        row.path = defaultPath;
        row.reservation = reservationOf(info->info.serial, reservations);
        if (row.reservation)
            row.choosePerson(PersonChoice::Prepared);
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::vector<RecorderLoadItem> onlineItems(const std::vector<SetupRow>& rows) {
    std::vector<RecorderLoadItem> items;
    for (const SetupRow& row : rows) {
        // Asks logsToLoad and not selectedLogs, because a row with nothing ticked can still have
        // held logs that return for another person.
        if (row.logsToLoad().empty() || row.personChoice == PersonChoice::NoOne)
            continue;
        if (row.personChoice == PersonChoice::Prepared && !row.reservation)
            continue;
        RecorderLoadItem item = itemOf(row);
        if (row.personChoice == PersonChoice::Prepared) {
            item.userId = row.reservation->userId;
            item.personName = row.reservation->user;
        } else {
            item.userId = row.userId;
            item.personName = row.personName;
        }
        // When neither case applies, the item keeps its default of 0, which means no assessment.
        if (row.assessmentChoice == AssessmentChoice::Prepared && row.reservation)
            item.assessmentId = row.reservation->assessmentId.value_or(0);
        else if (row.assessmentChoice == AssessmentChoice::Selected)
            item.assessmentId = row.assessmentId;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<RecorderLoadItem> offlineItems(const std::vector<SetupRow>& rows) {
    std::vector<RecorderLoadItem> items;
    for (const SetupRow& row : rows) {
        // The person and assessment fields of these items keep their defaults.
        if (!row.logsToLoad().empty())
            items.push_back(itemOf(row));
    }
    return items;
}

} // namespace multiload
