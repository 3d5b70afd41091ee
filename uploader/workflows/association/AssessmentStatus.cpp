/*
 * Turns a status into a text identifier by exact, case-sensitive comparison; an empty status also
 * counts as complete.
 */
#include "workflows/association/AssessmentStatus.h"

QString assessmentStatusTextId(const QString& status) {
    if (status == QLatin1String("None"))
        return QStringLiteral("assessment_status_none");
    if (status == QLatin1String("Some"))
        return QStringLiteral("assessment_status_some");
    return QStringLiteral("assessment_status_all");
}
