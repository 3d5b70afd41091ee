/*
 * Reads the assessment id and the person's name from server records; an empty list or a null first
 * entry gives no id.
 */
#include "workflows/association/Reservation.h"

#include "webservice/ServerRecords.h"

std::optional<std::int64_t> reservedAssessmentId(const std::vector<ReserveeDevice*>& reservees) {
    if (reservees.empty() || !reservees.front())
        return std::nullopt;
    return reservees.front()->assessmentId;
}

QString reservedPersonName(const Assessment& assessment) {
    return assessment.nameOfUser ? *assessment.nameOfUser : QString::number(assessment.userId);
}
