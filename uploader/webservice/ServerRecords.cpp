/*
 * Defines the status strings that the header declares for assessments.
 */
#include "webservice/ServerRecords.h"

const QString None = QStringLiteral("None");
const QString Some = QStringLiteral("Some");
const QString All = QStringLiteral("All");
