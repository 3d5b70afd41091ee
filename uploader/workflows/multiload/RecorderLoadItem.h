#pragma once

#include "recorders/reading/LogList.h"

#include <QString>
#include <cstdint>
#include <vector>

// Loading several recorders at once: one recorder to load, as the set-up windows hand it to a
// run. The online run uses the person, assessment and status fields; the offline run the path.
struct RecorderLoadItem {
    QString serial; // as the recorder's status reports it; matched exactly
    int firmwareMajor = -1;
    int firmwareMinor = -1;
    std::uint32_t usageSeconds = 0;
    int lifetimeMeasurements = 0;
    QString personName;
    std::vector<SelectedLog> selectedLogs;
    std::int64_t userId = 0;
    std::int64_t assessmentId = 0; // 0: no assessment
    QString path;                  // offline: folder and file-name prefix as one path
};
