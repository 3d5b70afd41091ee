/*
 * Passes each option straight through to the database on every call, keeping no copy.
 */
#include "recorders/DBApiMergeOptions.h"

#include "shell/options/DBApi.h"

namespace {

// TDateTime counts in days and a day has 1440 minutes, so this is five minutes.
const TDateTime defaultMergeTimeLimit(5.0 / 1440.0);

} // namespace

DBApiMergeOptions::DBApiMergeOptions() : db_(dbApi()) {}

TDateTime DBApiMergeOptions::mergeTimeLimit() {
    return TDateTime(db_.getFloat(QStringLiteral("MergeToolTimeLimit"), defaultMergeTimeLimit.value()));
}

int DBApiMergeOptions::useMergeTool() {
    return db_.getInt(QStringLiteral("UseMergeTool"), ask);
}

void DBApiMergeOptions::setUseMergeTool(int value) {
    db_.setInt(QStringLiteral("UseMergeTool"), value);
}
