#pragma once

#include <QString>

// The text identifier that shows an assessment's status: not started for "None", incomplete for
// "Some", complete for "All" and for any status the program does not know.
QString assessmentStatusTextId(const QString& status);
