/*
 * Each worker operation passes its stored arguments to one facade call and returns its result.
 */
#include "webservice/OperationWorkers.h"
#include "webservice/WSApi.h"

bool ThreadSetPersonalInfo::operation() {
    return api_.setPersonalInfo(userId, info);
}

bool ThreadCreateJournalMarkers::operation() {
    return api_.updateJournalMarkers(userId, markers, notes);
}
