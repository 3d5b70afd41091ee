#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct Assessment;
struct ReserveeDevice;

// What the upload association dialog answers its caller. The numbers are what callers read.
enum class UploadChoice { Cancel = 0, ChoosePerson = 1, UploadAsPrepared = 2 };

// The assessment a recorder is reserved for: only the first reservation counts, and only when it
// names an assessment.
std::optional<std::int64_t> reservedAssessmentId(const std::vector<ReserveeDevice*>& reservees);

// The reserved person as the dialog names them: the assessment's name of the user when it has
// one, else the user id in decimal.
QString reservedPersonName(const Assessment& assessment);
