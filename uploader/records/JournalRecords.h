#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>

// The journal entries the service's journal call carries. An absent value is not sent.

// A timed activity, work or sleep period.
struct JournalMarker {
    TDateTime startTime = TDateTime::encode(1970, 1, 1);
    TDateTime endTime = TDateTime::encode(1970, 1, 1);
    QString type = QStringLiteral("Other");
    std::optional<std::int64_t> markerId;
    std::optional<QString> description; // the file's marker name when the type is "Other"
    std::optional<QString> quality;     // sleep quality of a period
};

// The note of one day.
struct JournalNote {
    std::optional<std::int64_t> noteId;
    TDateTime date = TDateTime::encode(1970, 1, 1);
    std::optional<std::int32_t> alcoholUnits;
    std::optional<QString> text;
};
