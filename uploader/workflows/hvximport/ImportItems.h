#pragma once

#include "files/HvxModel.h"
#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>

// What the import does with one person of the file.
enum class ImportAction : int { Ignore = 0, ExistingPerson = 1, NewPerson = 2 };

// What the window shows, and which reading of the file runs.
enum class ImportMode : int { PersonList = 0, Scan = 1, Import = 2, SkippedList = 3 };

// Why a measurement was not uploaded.
enum class SkipReason : int { TooShort = 0, StartOutOfRange = 1 };

// One person of the file, as the scan read it, and where its measurements go.
struct HvxImportItem {
    HvxPerson person;
    std::int64_t userId = 0; // the service's person; 0 until one is chosen
    ImportAction action = ImportAction::Ignore;
    // The chosen service person's display name (a person picked in the user selection).
    QString chosenName;
};

// A measurement that was not uploaded.
struct SkippedItem {
    QString owner; // first and last name given inside the measurement, else of its file person
    TDateTime startTime;
    std::int64_t duration = 0; // ms, the sum of its RR values
    SkipReason reason = SkipReason::TooShort;
};
